// A tree of the file system in the manner of the desktop's shell: folders (and, when asked,
// files) under a few top-level places, listed in the background and kept current by the
// model's own watching of the disk.
#pragma once

#include <QFileInfo>
#include <QTreeView>

#include <functional>

class ShellTree : public QTreeView {
    Q_OBJECT
public:
    enum class SortType { Name, Type, Size, Date };

    explicit ShellTree(QWidget* parent = nullptr);
    ~ShellTree() override;

    // The selected node's file-system path, without a trailing "/" except for "/" itself;
    // empty for a node that has none (the drives folder, a virtual folder) or no selection.
    QString path() const;
    // Selects the node of path (a folder or, with files shown, a file), expanding its parents
    // and scrolling it into view. A path that does not exist changes nothing; returns whether
    // it was found.
    bool setPath(const QString& path);

    // Folders only (the default) or folders and files.
    void setShowFiles(bool show);
    bool showFiles() const;

    // Masks separated by ";" such as "*.tvo;*.wsp"; "*.*", "*" and the empty mask show every
    // file. Folders are never masked.
    void setFileMask(const QString& mask);
    QString fileMask() const;

    // Asked for every file the mask lets through; answering false hides the file.
    using AllowFileHook = std::function<bool(const QFileInfo& file)>;
    void setAllowFileHook(AllowFileHook hook);

    void setShowHidden(bool show);          // names starting with "."
    bool showHidden() const;
    void setShowVirtualFolders(bool show);  // top-level places that are not folders (e.g. Trash)
    bool showVirtualFolders() const;
    void setHotTracking(bool on);           // highlight the item under the mouse
    bool hotTracking() const;

    void setSortType(SortType type);
    SortType sortType() const;
    void setSortOrder(Qt::SortOrder order);
    Qt::SortOrder sortOrder() const;

    // The drives folder: a top-level node whose children are "/" and the mounted volumes.
    void selectDrivesFolder(bool expandOneLevel = true);
    // The user's desktop folder (XDG), or the home folder when there is none.
    void selectDesktop();
    static QString desktopPath();

signals:
    // The selection changed; path is as path() gives it.
    void pathChanged(const QString& path);

private:
    class Private;
    Private* d;
};
