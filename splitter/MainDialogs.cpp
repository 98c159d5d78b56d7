/*
 * Turns each request of the window into one call and hands the user's answer back as a plain
 * value. Message, question, input and file boxes are built here from Qt's classes, while the split
 * confirmation, next-disk and favorites dialogs go to free functions that take the parent last. No
 * state is kept between calls, so they need no order. A box run by exec() blocks its caller in a
 * nested event loop, and other events can still arrive meanwhile.
 */
#include "MainDialogs.h"

#include "AddToFav.h"
#include "Info.h"
#include "NeedDisk.h"

#include "DesktopNotice.h"
#include "StringTable.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QPushButton>

MainDialogs::~MainDialogs() = default;

void MainDialogs::showMessage(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                              const QString& text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.exec();
}

bool MainDialogs::showCompletion(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    QPushButton* openFolder = box.addButton(LoadStr(Str::OpenFolder), QMessageBox::ActionRole);
    // Enter picks OK, so the folder opens only on a deliberate choice.
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    // A button added by text has no standard code to test in exec()'s result, so the pointers are
    // compared. The box owns the button, which is why this happens before the box goes out of
    // scope.
    return box.clickedButton() == openFolder;
}

void MainDialogs::notify(const QString& title, const QString& text)
{
    ShowDesktopNotice(LoadStr(Str::AppTitle), QStringLiteral("talvosplit"), title, text);
}

bool MainDialogs::confirmSplit(QWidget* parent, const QString& sourceName, qint64 blockSize,
                               qint64 lastBlockSize, qint64 totalBlocks, const QString& modeText,
                               const QStringList& replacedFiles, const QString& targetFolder)
{
    return ConfirmSplit(sourceName, blockSize, lastBlockSize, totalBlocks, modeText, replacedFiles, targetFolder, parent);
}

bool MainDialogs::needDiskForBlock(QWidget* parent, int operation, quint16 diskId, quint16 numOfDisks,
                                   const QString& blockPath, bool& dontAsk, QString& newPath)
{
    return NeedDiskForBlock(operation, diskId, numOfDisks, blockPath, dontAsk, newPath, parent);
}

bool MainDialogs::needDiskForInfoFile(QWidget* parent, int operation, const QString& folder, QString& newFolder)
{
    return NeedDiskForInfoFile(operation, folder, newFolder, parent);
}

bool MainDialogs::needDiskForBatchFile(QWidget* parent, int operation, const QString& folder, QString& newFolder)
{
    return NeedDiskForBatchFile(operation, folder, newFolder, parent);
}

bool MainDialogs::needDiskForChecksumFiles(QWidget* parent, int operation, const QString& folder, QString& newFolder)
{
    return NeedDiskForChecksumFiles(operation, folder, newFolder, parent);
}

bool MainDialogs::askFavoriteTitle(QWidget* parent, const QString& folderPath, QString& title)
{
    return AskFavoriteTitle(folderPath, title, parent);
}

QString MainDialogs::openTextFile(QWidget* parent, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
}

QString MainDialogs::saveTextFile(QWidget* parent, const QString& filter, const QString& defaultSuffix)
{
    // Built by hand because the static getSaveFileName() takes no default suffix. With the suffix
    // "txt", a typed "notes" comes back as "notes.txt", while "notes.log" stays as it is.
    QFileDialog dialog(parent, QString(), QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    // The empty check guards constFirst() below, which must not be called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

bool MainDialogs::inputText(QWidget* parent, const QString& caption, const QString& prompt, QString& text)
{
    bool ok = false;
    // Cancelling overwrites text too, with a null string, so only the result tells a cancel from
    // an empty entry confirmed with OK.
    text = QInputDialog::getText(parent, caption, prompt, QLineEdit::Normal, QString(), &ok);
    return ok;
}

bool MainDialogs::confirm(QWidget* parent, const QString& caption, const QString& text)
{
    // No is the default, so a stray Enter does not confirm.
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

int MainDialogs::execDialog(QDialog& dialog)
{
    return dialog.exec();
}

void MainDialogs::openUrl(const QUrl& url)
{
    // A desktop without a mail program or browser has nothing to say to the user here.
    QDesktopServices::openUrl(url);
}
