// The trees' places: the folders kept from one start to the next, and the location line
// (Ctrl+L) where a path is typed for the tree that has the focus.
#include "Main.h"

#include "LocationEntry.h"
#include "SettingsKey.h"
#include "ShellTree.h"

#include <QFileInfo>
#include <QShortcut>

namespace {

const QString kSection = QStringLiteral("MainWindow");
const QString kSourceFolder = QStringLiteral("SourceFolder");
const QString kTargetFolder = QStringLiteral("TargetFolder");

// The folder of a tree's selection: the selection itself, or the folder of a selected file;
// empty for the drives folder and the other places without a path.
QString folderOf(const ShellTree& tree)
{
    const QString path = tree.path();
    const QFileInfo info(path);
    return path.isEmpty() || info.isDir() ? path : info.absolutePath();
}

} // namespace

void TMainFormTalvoSplit::ConnectLocations()
{
    m_sourceLocation = new TLocationEntry(shtSourceData, paSourceTopBG);
    m_sourceLocation->setObjectName(QStringLiteral("edSourceLocation"));
    m_targetLocation = new TLocationEntry(shtTargetData, paTargetTopBG);
    m_targetLocation->setObjectName(QStringLiteral("edTargetLocation"));
    auto* ctrlL = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), this);
    ctrlL->setContext(Qt::WindowShortcut);
    connect(ctrlL, &QShortcut::activated, this, [this] {
        // The target pane's line when the focus is anywhere in that pane, else the source's.
        const bool target = paMainTargetBG->isAncestorOf(focusWidget());
        (target ? m_targetLocation : m_sourceLocation)->Open();
    });
}

void TMainFormTalvoSplit::RestoreFolders()
{
    // A folder that is gone leaves its tree at the drives folder.
    for (auto [tree, ident] : { std::pair{ shtSourceData, kSourceFolder }, std::pair{ shtTargetData, kTargetFolder } }) {
        const QString folder = m_settings->ReadString(kSection, ident, {});
        if (!folder.isEmpty() && QFileInfo(folder).isDir())
            tree->setPath(folder);
    }
}

void TMainFormTalvoSplit::StoreFolders()
{
    m_settings->WriteString(kSection, kSourceFolder, folderOf(*shtSourceData));
    m_settings->WriteString(kSection, kTargetFolder, folderOf(*shtTargetData));
}
