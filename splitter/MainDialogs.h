// The main window's way to the user through modal boxes.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QDialog;
class QUrl;
class QWidget;

// Every modal box the main window shows goes through one object of this class, which the
// window owns. The default shows the real box; a test overrides it to record what was shown
// and to answer, without timers.
class MainDialogs {
public:
    virtual ~MainDialogs();

    // A message with an OK button.
    virtual void showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                             const QString& text);

    // The message at the end of a completed split or unite, with OK and "Open Folder"; true
    // when the user chose to open the folder.
    virtual bool showCompletion(QWidget* parent, const QString& caption, const QString& text);
    // A desktop notification, for a run that ends while the window is not the active one.
    virtual void notify(const QString& title, const QString& text);

    // The split confirmation (TInfoForm); true when the user answered Yes. replacedFiles are
    // the names of existing files in targetFolder, where the blocks go, that the split would
    // replace.
    virtual bool confirmSplit(QWidget* parent, const QString& sourceName, qint64 blockSize,
                              qint64 lastBlockSize, qint64 totalBlocks, const QString& modeText,
                              const QStringList& replacedFiles, const QString& targetFolder);
    // The next-disk dialogs (TNeedDiskForm); operation is 1 while splitting, 2 while uniting.
    // Each returns true to go on with the new path or folder.
    virtual bool needDiskForBlock(QWidget* parent, int operation, quint16 diskId, quint16 numOfDisks,
                                  const QString& blockPath, bool& dontAsk, QString& newPath);
    virtual bool needDiskForInfoFile(QWidget* parent, int operation, const QString& folder,
                                     QString& newFolder);
    virtual bool needDiskForBatchFile(QWidget* parent, int operation, const QString& folder,
                                      QString& newFolder);
    virtual bool needDiskForChecksumFiles(QWidget* parent, int operation, const QString& folder,
                                          QString& newFolder);
    // The add-to-favorites dialog (TAddToFavoritesForm); true with the title the user confirmed.
    virtual bool askFavoriteTitle(QWidget* parent, const QString& folderPath, QString& title);

    // The file dialogs of the comment menu; each returns the chosen path, or an empty one when
    // the user cancelled. filter is in QFileDialog's form ("title (mask);;title (mask)").
    virtual QString openTextFile(QWidget* parent, const QString& filter);
    virtual QString saveTextFile(QWidget* parent, const QString& filter, const QString& defaultSuffix);
    // An input box starting empty; true with the text when the user confirmed.
    virtual bool inputText(QWidget* parent, const QString& caption, const QString& prompt, QString& text);
    // A Yes/No question; true for Yes.
    virtual bool confirm(QWidget* parent, const QString& caption, const QString& text);

    // Runs a dialog the caller has built (the settings dialog, the About box) and returns its
    // result. A test drives the dialog's controls here and ends it with done().
    virtual int execDialog(QDialog& dialog);
    // Hands a link (a web address, a mailto: link) to the desktop.
    virtual void openUrl(const QUrl& url);
};
