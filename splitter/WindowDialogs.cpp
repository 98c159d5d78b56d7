/*
 * Carries out the requests of the MainDialogs interface with Qt's message, file and input boxes,
 * the program's own dialog functions and the desktop services. Methods that take a parent pass it
 * through over(), which puts the main window in place of a null one. Message, question and input
 * boxes block until the user answers, and the answer comes back as the return value, in some
 * methods together with a reference parameter.
 */
#include "WindowDialogs.h"

#include "AddToFav.h"
#include "Info.h"
#include "NeedDisk.h"

#include "DesktopNotice.h"
#include "StringTable.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace {

QMessageBox::Icon boxIcon(MainDialogs::Icon icon)
{
    // There is no default label, so a compiler can warn when an Icon is added without a case; None
    // leaves the switch and ends at NoIcon.
    switch (icon) {
    case MainDialogs::Icon::Information: return QMessageBox::Information;
    case MainDialogs::Icon::Warning: return QMessageBox::Warning;
    case MainDialogs::Icon::Critical: return QMessageBox::Critical;
    case MainDialogs::Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

WindowDialogs::WindowDialogs(QWidget* window)
    : m_window(window)
{
}

void WindowDialogs::showMessage(QWidget* parent, Icon icon, const QString& caption, const QString& text)
{
    QMessageBox box(boxIcon(icon), caption, text, QMessageBox::Ok, over(parent));
    box.exec();
}

bool WindowDialogs::showCompletion(QWidget* parent, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, over(parent));
    QPushButton* openFolder = box.addButton(LoadStr(Str::OpenFolder), QMessageBox::ActionRole);
    // Adding a second button makes the default worth fixing: Enter just closes the box and doesn't
    // open the folder.
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    // The pointer is compared while box, which owns the button, still exists. Opening the folder
    // is left to the caller.
    return box.clickedButton() == openFolder;
}

void WindowDialogs::notify(const QString& title, const QString& text)
{
    ShowDesktopNotice(LoadStr(Str::AppTitle), QStringLiteral("talvosplit"), title, text);
}

bool WindowDialogs::confirmSplit(QWidget* parent, const QString& sourceName, qint64 blockSize,
                                 qint64 lastBlockSize, qint64 totalBlocks, const QString& modeText,
                                 const QStringList& replacedFiles, const QString& targetFolder)
{
    // The free dialog functions take the parent last, while this interface takes it first.
    return ConfirmSplit(sourceName, blockSize, lastBlockSize, totalBlocks, modeText, replacedFiles, targetFolder,
                        over(parent));
}

bool WindowDialogs::needDiskForBlock(QWidget* parent, int operation, quint16 diskId, quint16 numOfDisks,
                                     const QString& blockPath, bool& dontAsk, QString& newPath)
{
    return NeedDiskForBlock(operation, diskId, numOfDisks, blockPath, dontAsk, newPath, over(parent));
}

bool WindowDialogs::needDiskForInfoFile(QWidget* parent, int operation, const QString& folder, QString& newFolder)
{
    return NeedDiskForInfoFile(operation, folder, newFolder, over(parent));
}

bool WindowDialogs::needDiskForBatchFile(QWidget* parent, int operation, const QString& folder, QString& newFolder)
{
    return NeedDiskForBatchFile(operation, folder, newFolder, over(parent));
}

bool WindowDialogs::needDiskForChecksumFiles(QWidget* parent, int operation, const QString& folder, QString& newFolder)
{
    return NeedDiskForChecksumFiles(operation, folder, newFolder, over(parent));
}

bool WindowDialogs::askFavoriteTitle(QWidget* parent, const QString& folderPath, QString& title)
{
    return AskFavoriteTitle(folderPath, title, over(parent));
}

QString WindowDialogs::openTextFile(QWidget* parent, const QString& filter)
{
    // Returns a null string when the user cancels.
    return QFileDialog::getOpenFileName(over(parent), QString(), QString(), filter);
}

QString WindowDialogs::saveTextFile(QWidget* parent, const QString& filter, const QString& defaultSuffix)
{
    // Built by hand because the static getSaveFileName takes no default suffix. The suffix is
    // added to a name typed without one: "list" with suffix "txt" becomes "list.txt".
    QFileDialog dialog(over(parent), QString(), QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    // An empty string tells the caller that nothing was chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

bool WindowDialogs::inputText(QWidget* parent, const QString& caption, const QString& prompt, QString& text)
{
    bool ok = false;
    // The field starts empty whatever text holds, and text is overwritten on cancel too, with a
    // null string. Callers must go by the returned bool, which also tells an empty entry that was
    // accepted from a cancelled one.
    text = QInputDialog::getText(over(parent), caption, prompt, QLineEdit::Normal, QString(), &ok);
    return ok;
}

bool WindowDialogs::confirm(QWidget* parent, const QString& caption, const QString& text)
{
    // No is the default button, so pressing Enter by reflex doesn't confirm.
    return QMessageBox::question(over(parent), caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

int WindowDialogs::execDialog(QDialog& dialog)
{
    // Uses the parent the dialog was built with; over() plays no part here.
    return dialog.exec();
}

void WindowDialogs::openUrl(const QUrl& url)
{
    // A desktop without a mail program or browser has nothing to say to the user here.
    QDesktopServices::openUrl(url);
}
