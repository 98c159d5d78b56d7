// The tree commands: a new folder in the target tree, Delete in the source tree, and opening
// the folder of a file dropped on the window.
#include "Main.h"

#include "EngineText.h"

#include "DriveInfo.h"
#include "FileDrop.h"
#include "ShellTree.h"
#include "SplitHlp.h"
#include "StringTable.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStandardPaths>

#include <exception>

void TMainFormTalvoSplit::btnTargetNewFolderClick()
{
    const QString target = TargetPath();
    if (target.isEmpty())
        return;
    QString name;
    if (!m_options.dialogs->inputText(this, LoadStr(Str::NewFolder), LoadStr(Str::NewFolderPrompt), name)
        || name.isEmpty())
        return;
    // The typed levels stay below the target: no way up, and a leading "/" is only a separator.
    const QStringList levels = name.split(QLatin1Char('/'));
    if (levels.contains(QLatin1String(".."))) {
        ShowError(LoadStr(Str::FolderNameOutside));
        return;
    }
    const QString folder = (target.endsWith(QLatin1Char('/')) ? target : target + QLatin1Char('/')) + name;
    try {
        ForceDirs(toEnginePath(folder));
    } catch (const std::exception& error) {
        ShowError(LoadStr(Str::CannotCreateFolder).replace(QLatin1String("%s"), QString::fromUtf8(error.what())));
    }
}

bool TMainFormTalvoSplit::shtSourceDataKeyUp(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Delete || event->isAutoRepeat())
        return false;
    const QString path = SourcePath();
    const QFileInfo info(path);
    // Nothing is deleted while the engine works on its files.
    if (path.isEmpty() || m_running)
        return true;
    // A mounted volume, the home folder and the Desktop hold everything else: one Yes too many
    // would empty them. A link to one of them is only a name and may go.
    if (!info.isSymLink()) {
        const QString canonical = info.canonicalFilePath();
        const auto isFolder = [&](const QString& folder) {
            return !folder.isEmpty() && !canonical.isEmpty() && QFileInfo(folder).canonicalFilePath() == canonical;
        };
        if (IsMountPoint(path) || isFolder(QDir::homePath()) || isFolder(ShellTree::desktopPath())
            || isFolder(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation))) {
            ShowError(FormatStr(Str::CannotDeleteVolume, path));
            return true;
        }
    }
    const bool permanent = event->modifiers().testFlag(Qt::ShiftModifier);
    const QString question = FormatStr(permanent ? Str::ConfirmDeletePermanently : Str::ConfirmDeleteToTrash, path);
    if (!m_options.dialogs->confirm(this, LoadStr(Str::ConfirmDeleteCaption), question))
        return true;
    bool done = false;
    if (!permanent) {
        // Without the data folder Qt cannot find the home trash and may put the file in a
        // "files" folder of the working directory instead.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        done = !data.isEmpty() && QDir().mkpath(data) && QFile::moveToTrash(path);
    }
    else if (info.isDir() && !info.isSymLink())
        done = QDir(path).removeRecursively();
    else
        done = QFile::remove(path);     // a link goes, not what it points to
    if (!done)
        ShowError(FormatStr(Str::CannotDelete, path));
    return true;
}

// ----- Dropping -----------------------------------------------------------------------------

void TMainFormTalvoSplit::CreateDropTarget()
{
    m_dropTarget = std::make_unique<TFileDropAcceptor>(
        [this](TFileDropAcceptor& sender, const QStringList& files) { DropFiles(sender, files); },
        [this](TFileDropAcceptor& sender, const QStringList& files, bool& accept) { DropAccept(sender, files, accept); });
    setAcceptDrops(true);
    new WindowDropRouter(this, *m_dropTarget);
}

void TMainFormTalvoSplit::DropAccept(TFileDropAcceptor&, const QStringList& Files, bool& Accept)
{
    Accept = Files.size() == 1;
}

void TMainFormTalvoSplit::DropFiles(TFileDropAcceptor&, const QStringList& Files)
{
    if (Files.isEmpty() || m_running)
        return;
    // A dropped file is selected, or its folder opened where the filter hides it. A dropped
    // folder or a file that is gone does nothing.
    const QFileInfo dropped(Files.constFirst());
    if (dropped.isFile() && !shtSourceData->setPath(dropped.absoluteFilePath()))
        shtSourceData->setPath(dropped.absolutePath());
}

void TMainFormTalvoSplit::dragEnterEvent(QDragEnterEvent* event)
{
    if (m_dropTarget)
        m_dropTarget->AnswerDragEvent(event);
}

void TMainFormTalvoSplit::dragMoveEvent(QDragMoveEvent* event)
{
    if (m_dropTarget)
        m_dropTarget->AnswerDragEvent(event);
    else
        event->ignore();
}

void TMainFormTalvoSplit::dragLeaveEvent(QDragLeaveEvent* event)
{
    if (m_dropTarget)
        m_dropTarget->AnswerDragEvent(event);
}

void TMainFormTalvoSplit::dropEvent(QDropEvent* event)
{
    if (m_dropTarget)
        m_dropTarget->AnswerDragEvent(event);
    else
        event->ignore();
}
