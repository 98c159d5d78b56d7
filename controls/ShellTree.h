// A tree of the file system in the manner of the desktop's shell: folders (and, when asked,
// files) under a few top-level places, listed in the background and kept current by the
// model's own watching of the disk. Names are never cut: the tree scrolls sideways, and a name
// past the pane's edge shows whole in its tooltip. Rows stay where they are on screen while
// others come and go: the row under the pointer, else the top row, keeps its place.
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
    // it was found. Paths are shown under the drives folder, on the volume that holds them.
    // The node is there at once; its brothers arrive as the background listing delivers them.
    bool setPath(const QString& path);
    // The node that shows path (as setPath finds it, without selecting anything), or an
    // invalid index when the tree does not show it (missing, masked or hidden).
    QModelIndex indexOfPath(const QString& path);
    // The file-system path of a node, as path() gives it for the selected one.
    QString pathOf(const QModelIndex& index) const;

    // Folders only (the default) or folders and files.
    void setShowFiles(bool show);
    bool showFiles() const;

    // Masks separated by ";" such as "*.tvo;*.wsp"; "*.*", "*" and the empty mask show every
    // file. Folders are never masked. Masks match names without regard to case, since block
    // sets often come from systems that write ".TVO".
    void setFileMask(const QString& mask);
    QString fileMask() const;

    // Asked for every file the mask lets through; answering false hides the file. The hook is
    // asked again whenever the tree filters anew, so it must answer the same way each time.
    using AllowFileHook = std::function<bool(const QFileInfo& file)>;
    void setAllowFileHook(AllowFileHook hook);

    void setShowHidden(bool show);          // names starting with "."
    bool showHidden() const;
    // Top-level places that are not folders: here the freedesktop Trash, shown without
    // children.
    void setShowVirtualFolders(bool show);
    bool showVirtualFolders() const;
    void setHotTracking(bool on);           // highlight the item under the mouse
    bool hotTracking() const;

    // Folders always come before files, in both orders. Folders are ordered by name when
    // sorting by type or size, and by their own time when sorting by date.
    void setSortType(SortType type);
    SortType sortType() const;
    void setSortOrder(Qt::SortOrder order);
    Qt::SortOrder sortOrder() const;

    // The drives folder: a top-level node "Computer" whose children are "/" and the mounted
    // volumes (read when the tree is made). Its path() is empty.
    void selectDrivesFolder(bool expandOneLevel = true);
    // The user's desktop folder (XDG), or the home folder when there is none. The Desktop is
    // a top-level node, followed by Home (when it differs) and the drives folder.
    // selectDesktop collapses every node, selects the Desktop and expands it one level.
    void selectDesktop();
    static QString desktopPath();

    // Lays the rows out anew and puts the rows in view back where they were before a change.
    void doItemsLayout() override;

signals:
    // The selection changed; path is as path() gives it.
    void pathChanged(const QString& path);
    // The background listing of folder finished (for tests and for scrolling a new selection
    // into view once its brothers are in).
    void folderLoaded(const QString& folder);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void rememberPlace();

    class Private;
    Private* d;
};
