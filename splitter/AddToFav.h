// TAddToFavoritesForm: the modal dialog that asks for a favorite folder's title. It proposes a
// title made from the path, shows the path read-only and hands back the accepted title; storing
// the favorite and refusing duplicates are the caller's work.
#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The title proposed for folderPath: its last component; "Disk /" for the root, in the manner
// of "Disk C" for a drive's root; empty for a path that ends in "/" elsewhere.
QString ProposedFavoriteTitle(const QString& folderPath);
// Whether title can be stored as a favorite's title: not empty, and without "=" (which ends a
// title in the stored list) or a line break (which ends an entry).
bool IsFavoriteTitleAcceptable(const QString& title);

class TAddToFavoritesForm : public QDialog {
    Q_OBJECT
public:
    explicit TAddToFavoritesForm(const QString& folderPath, QWidget* parent = nullptr);

    QString Title() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void edTitleChange();

    QWidget* TopPanel;
    QLabel* imgFavIcon;
    QLabel* laTitle;
    QLabel* laMessage;
    QLabel* laFavTitle;
    QLineEdit* edTitle;
    QLabel* laFavPath;
    QLineEdit* edPath;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// Shows the dialog for folderPath. Returns true with the confirmed title in title; false (and
// an empty title) when the user cancels. A one-character title is accepted.
bool AskFavoriteTitle(const QString& folderPath, QString& title, QWidget* parent = nullptr);
