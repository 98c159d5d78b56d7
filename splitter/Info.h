// TInfoForm: the split confirmation. It names the source file and the figures the split is
// about to use, and asks Yes or No; No is the default and the cancel button, so only an
// explicit Yes starts a split.
#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;

class TInfoForm : public QDialog {
    Q_OBJECT
public:
    enum Result { No = QDialog::Rejected, Yes = QDialog::Accepted };

    explicit TInfoForm(QWidget* parent = nullptr);

    // Fills every caption and value. modeText is the text of the mode chosen in the main
    // window's mode box. targetFolder, where the blocks go, is named in full under the mode;
    // replacedFiles, the names of existing files there the split would replace, are named (the
    // first few and their number) in a warning above the question. The dialog grows for both.
    void Fill(const QString& SourceName, qint64 BlockSize, qint64 LastBlockSize, qint64 TotalBlocks,
              const QString& modeText, const QStringList& replacedFiles = {}, const QString& targetFolder = {});
    // Whether the dialog ended with anything but No.
    bool Confirmed() const { return result() != No; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLabel* addLabel(QWidget* parent, const char* name, int left, int top);

    QWidget* Bevel1;
    QWidget* TopPanel;
    QWidget* Bevel2;
    QLabel* Image1;
    QLabel* laTitle;
    QLabel* laDescription;
    QLabel* laMessage;
    QLineEdit* edFileName;
    QLabel* laMessage2;
    QLabel* laBlockSizeTitle;
    QLabel* laBlockSize;
    QLabel* laBlockCountTitle;
    QLabel* laBlockCount;
    QLabel* laLastBlockSizeTitle;
    QLabel* laLastBlockSize;
    QLabel* laMode;
    QLabel* laTarget;
    QLabel* laReplace;
    QLabel* laAsk;
    QPushButton* btnYes;
    QPushButton* btnNo;
};

// The size text of a byte count in the user's locale: "1,457,664 bytes (1,423.50 KB)".
QString SizeText(qint64 bytes);

// Shows the confirmation modally and returns true when the user answered Yes.
bool ConfirmSplit(const QString& SourceName, qint64 BlockSize, qint64 LastBlockSize, qint64 TotalBlocks,
                  const QString& modeText, const QStringList& replacedFiles = {}, const QString& targetFolder = {},
                  QWidget* parent = nullptr);
