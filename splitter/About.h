// TAboutBox: the About box. It shows the program's version, copyright and the project's
// addresses; the e-mail address and the two web sites are links. A click hands a link to the
// desktop through MainDialogs::openUrl and minimizes the application, so that the mail program
// or browser comes to the front; the links' context menu copies an address instead.
#pragma once

#include <QDialog>

class MainDialogs;
class QAction;
class QLabel;
class QMenu;
class QPushButton;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // dialogs opens the links.
    explicit TAboutBox(MainDialogs& dialogs, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // pos in the box's coordinates: the link under it is underlined, every other one not.
    void FormMouseMove(const QPoint& pos);
    void laEMailClick();
    void laWebClick();
    void laWeb2Click();
    void item_CopyClick();

    QLabel* addLabel(QWidget* parent, const char* name, const QString& text, int left, int top);
    QLabel* addLink(const char* name, const QString& text, int left, int top);
    bool isLink(const QObject* object) const;
    void openLink(const QUrl& url);
    void underline(const QWidget* hovered);

    MainDialogs& m_dialogs;
    QLabel* m_popupLabel = nullptr;  // the link PopupMenu1 was opened on

    QWidget* TopPanel;
    QLabel* imgAppIcon;
    QLabel* laAppTitle;
    QLabel* laDescription;
    QLabel* laVersionTitle;
    QLabel* laVersion;
    QLabel* laCopyright;
    QLabel* laEMailTitle;
    QLabel* laEMail;
    QLabel* laWebTitle;
    QLabel* laWeb;
    QLabel* laWeb2;
    QPushButton* btnOK;
    QWidget* Panel1;
    QMenu* PopupMenu1;
    QAction* item_Copy;
};

// Shows the About box over parent until the user closes it.
void ShowAbout(QWidget* parent, MainDialogs& dialogs);
