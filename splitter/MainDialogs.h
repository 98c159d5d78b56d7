// The main window's way to the user through modal boxes.
#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QUrl;
class QWidget;

// Every modal box the main window and its runs show goes through one object of this class,
// which the window owns. WindowDialogs shows the real boxes; a test answers them itself,
// recording what was asked, without timers.
//
// Like the rest of the window's model library, the interface knows no widget: parent is the
// window or dialog a box belongs to, handed on untouched (null: the window the dialogs serve,
// as for a run's requests), and a dialog the window built is only run through execDialog.
class MainDialogs {
public:
    // The picture beside a message.
    enum class Icon { None, Information, Warning, Critical };

    virtual ~MainDialogs() = default;

    // A message with an OK button.
    virtual void showMessage(QWidget* parent, Icon icon, const QString& caption, const QString& text) = 0;

    // The message at the end of a completed split or unite, with OK and "Open Folder"; true
    // when the user chose to open the folder.
    virtual bool showCompletion(QWidget* parent, const QString& caption, const QString& text) = 0;
    // A desktop notification, for a run that ends while the window is not the active one.
    virtual void notify(const QString& title, const QString& text) = 0;

    // The split confirmation (TInfoForm); true when the user answered Yes. replacedFiles are
    // the names of existing files in targetFolder, where the blocks go, that the split would
    // replace.
    virtual bool confirmSplit(QWidget* parent, const QString& sourceName, qint64 blockSize, qint64 lastBlockSize,
                              qint64 totalBlocks, const QString& modeText, const QStringList& replacedFiles,
                              const QString& targetFolder) = 0;
    // The next-disk dialogs (TNeedDiskForm); operation is 1 while splitting, 2 while uniting.
    // Each returns true to go on with the new path or folder. A block past the set's last
    // (numOfDisks < diskId: a unite looks for it to know the set ends) is passed without asking.
    virtual bool needDiskForBlock(QWidget* parent, int operation, quint16 diskId, quint16 numOfDisks,
                                  const QString& blockPath, bool& dontAsk, QString& newPath) = 0;
    virtual bool needDiskForInfoFile(QWidget* parent, int operation, const QString& folder, QString& newFolder) = 0;
    virtual bool needDiskForBatchFile(QWidget* parent, int operation, const QString& folder, QString& newFolder) = 0;
    virtual bool needDiskForChecksumFiles(QWidget* parent, int operation, const QString& folder,
                                          QString& newFolder) = 0;
    // The add-to-favorites dialog (TAddToFavoritesForm); true with the title the user confirmed.
    virtual bool askFavoriteTitle(QWidget* parent, const QString& folderPath, QString& title) = 0;

    // The file dialogs of the comment menu; each returns the chosen path, or an empty one when
    // the user cancelled. filter is in QFileDialog's form ("title (mask);;title (mask)").
    virtual QString openTextFile(QWidget* parent, const QString& filter) = 0;
    virtual QString saveTextFile(QWidget* parent, const QString& filter, const QString& defaultSuffix) = 0;
    // An input box starting empty; true with the text when the user confirmed.
    virtual bool inputText(QWidget* parent, const QString& caption, const QString& prompt, QString& text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool confirm(QWidget* parent, const QString& caption, const QString& text) = 0;

    // Runs a dialog the caller has built (the settings dialog, the About box) and returns its
    // result (QDialog::Accepted or Rejected). A test drives the dialog's controls here and ends
    // it with done().
    virtual int execDialog(QDialog& dialog) = 0;
    // Hands a link (a web address, a mailto: link) to the desktop.
    virtual void openUrl(const QUrl& url) = 0;
};
