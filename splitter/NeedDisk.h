// TNeedDiskForm: asks for the next disk while a split or a unite runs, with the file's
// location in an edit field, Browse, Continue and Abort. While splitting any location is
// taken; while uniting Continue closes the dialog only once the location names an existing
// file.
//
// The operation (1 split, 2 unite) is the main window's current operation; the callers pass it.
#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

class TNeedDiskForm : public QDialog {
    Q_OBJECT
public:
    enum class Request { Block, InfoFile, BatchFile, ChecksumFiles };

    explicit TNeedDiskForm(int operation, QWidget* parent = nullptr);

    // The request for block DiskID of NumOfDisks, expected at BlockPath.
    void FillForBlock(quint16 DiskID, quint16 NumOfDisks, const QString& BlockPath);
    // The request for the information file, the batch file or the checksum files, to be
    // written into Folder.
    void FillForFolder(Request request, const QString& Folder);

    // The answers once the dialog has ended: true to go on, with the new location.
    bool BlockAnswer(bool& DontAsk, QString& NewPath) const;
    bool FolderAnswer(QString& NewFolder) const;

    // How Browse picks a folder (splitting) or a block file (uniting); tests replace them.
    // Each returns false when the user picked nothing.
    std::function<bool(QString& folder)> pickFolder;
    std::function<bool(QString& file)> pickFile;

public slots:
    void done(int result) override;

private:
    void btnBrowseClick();
    void CaptionButton1Click();
    void SelectNamePart();
    void SetCaptions();

    int m_operation;
    QWidget* TopPanel;
    QLabel* laNotThere;
    QLabel* imgIcon;
    QLabel* laNextDisk;
    QLabel* laMessage;
    QToolButton* CaptionButton1;
    QLabel* laPath;
    QLineEdit* edPath;
    QPushButton* btnBrowse;
    QCheckBox* cbDontAskInTheFuture;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

// Block DiskID of NumOfDisks is expected at BlockPath. Returns true to go on with NewPath;
// DontAsk is the state of the don't-ask box after a split's Continue, false after a unite's,
// and unchanged after Abort. A block beyond the set passes without a dialog.
bool NeedDiskForBlock(int operation, quint16 DiskID, quint16 NumOfDisks, const QString& BlockPath,
                      bool& DontAsk, QString& NewPath, QWidget* parent = nullptr);
// The WinSplit information file or the batch file is to be written into Folder (ending in a
// separator). Returns true to go on with NewFolder.
bool NeedDiskForInfoFile(int operation, const QString& Folder, QString& NewFolder, QWidget* parent = nullptr);
bool NeedDiskForBatchFile(int operation, const QString& Folder, QString& NewFolder, QWidget* parent = nullptr);
// The same for a set's checksum files (".crc" and ".sfv"), asked for once for both.
bool NeedDiskForChecksumFiles(int operation, const QString& Folder, QString& NewFolder, QWidget* parent = nullptr);

// The desktop's folder picker with Title as its prompt, starting at Root when it is a folder.
// Folder is the chosen folder, or empty when nothing was chosen.
bool BrowseForFolder(const QString& Title, const QString& Root, QString& Folder, QWidget* parent = nullptr);
