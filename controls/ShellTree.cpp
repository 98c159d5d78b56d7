#include "ShellTree.h"

#include <QTimer>

#include <QCollator>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

// How the tree is put together. One QFileSystemModel lists the disk in the background and
// watches it. Each "root" (the Desktop, Home and every volume under the drives folder) shows
// the model's subtree below one folder through a filter of its own, which masks, hides and
// sorts. ShellModel joins those subtrees under the top-level places; since a folder can show
// under several roots (the Desktop also lies under "/"), a node is identified by its root and
// the file-system node of its parent.

namespace {

bool isInside(const QString& path, const QString& folder)
{
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

QString cleanPath(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QDir(path).absolutePath());
}

struct FilterSettings {
    bool showFiles = false;
    bool showHidden = false;
    QString mask;
    std::vector<QRegularExpression> patterns;   // empty: every file
    ShellTree::AllowFileHook hook;
    ShellTree::SortType sortType = ShellTree::SortType::Name;
    QStringList rootPaths;   // these and their parents are never filtered out
};

class ShellFilter : public QSortFilterProxyModel {
public:
    ShellFilter(QFileSystemModel* fs, const FilterSettings* settings, QObject* parent)
        : QSortFilterProxyModel(parent), m_fs(fs), m_settings(settings)
    {
        m_collator.setCaseSensitivity(Qt::CaseInsensitive);
        m_collator.setNumericMode(true);
        setSourceModel(fs);
        setDynamicSortFilter(true);
    }

    void refilter() { invalidateFilter(); }
    void resort(Qt::SortOrder order)
    {
        invalidate();
        sort(0, order);
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override
    {
        const QModelIndex index = m_fs->index(sourceRow, 0, sourceParent);
        const bool isDir = m_fs->isDir(index);
        if (isDir) {
            const QString path = m_fs->filePath(index);
            for (const QString& root : m_settings->rootPaths)
                if (isInside(root, path))
                    return true;
        }
        const QString name = m_fs->fileName(index);
        if (!m_settings->showHidden && name.startsWith(QLatin1Char('.')))
            return false;
        if (isDir)
            return true;
        if (!m_settings->showFiles)
            return false;
        if (!m_settings->patterns.empty()) {
            bool matched = false;
            for (const QRegularExpression& pattern : m_settings->patterns)
                if (pattern.match(name).hasMatch()) {
                    matched = true;
                    break;
                }
            if (!matched)
                return false;
        }
        return !m_settings->hook || m_settings->hook(m_fs->fileInfo(index));
    }

    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        const bool leftDir = m_fs->isDir(left);
        const bool rightDir = m_fs->isDir(right);
        // Descending order asks lessThan(right, left): answering by the order keeps folders
        // first both ways.
        if (leftDir != rightDir)
            return leftDir == (sortOrder() == Qt::AscendingOrder);
        const int byName = m_collator.compare(m_fs->fileName(left), m_fs->fileName(right));
        switch (m_settings->sortType) {
        case ShellTree::SortType::Name:
            break;
        case ShellTree::SortType::Type:
            if (!leftDir) {
                const int byType = m_collator.compare(QFileInfo(m_fs->fileName(left)).suffix(),
                                                      QFileInfo(m_fs->fileName(right)).suffix());
                if (byType != 0)
                    return byType < 0;
            }
            break;
        case ShellTree::SortType::Size:
            if (!leftDir && m_fs->size(left) != m_fs->size(right))
                return m_fs->size(left) < m_fs->size(right);
            break;
        case ShellTree::SortType::Date: {
            const QDateTime l = m_fs->lastModified(left);
            const QDateTime r = m_fs->lastModified(right);
            if (l != r)
                return l < r;
            break;
        }
        }
        return byName < 0;
    }

private:
    QFileSystemModel* m_fs;
    const FilterSettings* m_settings;
    QCollator m_collator;
};

struct Volume {
    QString path;
    QString label;
};

// "/" first, then the mounted volumes a user keeps files on: block devices and network
// shares mounted on folders, without the system's own mounts.
std::vector<Volume> mountedVolumes()
{
    std::vector<Volume> volumes{{QStringLiteral("/"), QStringLiteral("/")}};
    static const QStringList systemPlaces{"/boot", "/proc", "/sys", "/dev", "/run", "/snap",
                                          "/var/lib", "/var/snap"};
    static const QByteArrayList network{"nfs", "nfs4", "cifs", "smb", "smbfs", "smb3",
                                        "fuse.sshfs", "sshfs"};
    QStringList seen{QStringLiteral("/")};
    std::vector<Volume> others;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString path = cleanPath(volume.rootPath());
        if (!volume.isValid() || !volume.isReady() || seen.contains(path) || !QFileInfo(path).isDir())
            continue;
        const bool userMedia = path.startsWith(QLatin1String("/run/media/"));
        bool system = false;
        for (const QString& place : systemPlaces)
            if (isInside(path, place))
                system = true;
        if (system && !userMedia)
            continue;
        if (!volume.device().startsWith("/dev/") && !network.contains(volume.fileSystemType().toLower()))
            continue;
        seen.append(path);
        const QString name = volume.name();
        others.push_back({path, name.isEmpty() ? path : QStringLiteral("%1 (%2)").arg(name, path)});
    }
    std::sort(others.begin(), others.end(), [](const Volume& a, const Volume& b) { return a.path < b.path; });
    volumes.insert(volumes.end(), others.begin(), others.end());
    return volumes;
}

class ShellModel : public QAbstractItemModel {
public:
    enum class Place { Desktop, Home, Computer, Trash };

    struct Root {
        QString path;
        ShellFilter* filter = nullptr;
        QPersistentModelIndex fsIndex;
        int placeRow = -1;    // a top-level place ...
        int volumeRow = -1;   // ... or a child of the drives folder
    };

    ShellModel(QFileSystemModel* fs, FilterSettings* settings, QFileIconProvider* icons, QObject* parent)
        : QAbstractItemModel(parent), m_fs(fs), m_settings(settings), m_icons(icons)
    {
        const QString desktop = ShellTree::desktopPath();
        const QString home = cleanPath(QDir::homePath());
        addPlaceRoot(Place::Desktop, desktop, tr("Desktop"), m_icons->icon(QFileIconProvider::Desktop));
        if (home != desktop)
            addPlaceRoot(Place::Home, home, tr("Home"), m_icons->icon(QFileInfo(home)));
        m_places.push_back({Place::Computer, -1, tr("Computer"), m_icons->icon(QFileIconProvider::Computer)});
        for (const Volume& volume : mountedVolumes()) {
            m_volumes.push_back(volume);
            addRoot(volume.path, -1, int(m_volumes.size()) - 1);
        }
    }

    const Root& root(int k) const { return m_roots[size_t(k)]; }
    int rootCount() const { return int(m_roots.size()); }
    const std::vector<Volume>& volumes() const { return m_volumes; }

    void setTrashShown(bool shown)
    {
        const bool present = m_places.back().place == Place::Trash;
        if (shown == present)
            return;
        const int row = int(m_places.size()) - (present ? 1 : 0);
        if (shown) {
            beginInsertRows({}, row, row);
            m_places.push_back({Place::Trash, -1, tr("Trash"), m_icons->icon(QFileIconProvider::Trashcan)});
            endInsertRows();
        } else {
            beginRemoveRows({}, row, row);
            m_places.pop_back();
            endRemoveRows();
        }
    }

    QModelIndex placeIndex(Place place) const
    {
        for (size_t row = 0; row < m_places.size(); ++row)
            if (m_places[row].place == place)
                return createIndex(int(row), 0, nullptr);
        return {};
    }

    QModelIndex rootNode(int k) const
    {
        const Root& r = root(k);
        if (r.placeRow >= 0)
            return createIndex(r.placeRow, 0, nullptr);
        return createIndex(r.volumeRow, 0, computerTag());
    }

    // Which root a path is shown under: the volume with the longest mount folder holding it.
    int rootForPath(const QString& path) const
    {
        int best = -1;
        for (int k = 0; k < rootCount(); ++k)
            if (root(k).volumeRow >= 0 && isInside(path, root(k).path)
                && (best < 0 || root(k).path.size() > root(best).path.size()))
                best = k;
        return best;
    }

    // The node that shows the file-system node fsIndex under root k; nullopt when that root
    // does not show it. May add the folders of a root to the file-system model.
    std::optional<QModelIndex> nodeOf(int k, const QModelIndex& fsIndex)
    {
        const Root& r = root(k);
        const QString path = m_fs->filePath(fsIndex);
        if (!fsIndex.isValid() || !isInside(path, r.path))
            return std::nullopt;
        if (path == r.path)
            return rootNode(k);
        for (QModelIndex up = fsIndex; up.isValid() && m_fs->filePath(up) != r.path; up = up.parent())
            if (!r.filter->mapFromSource(up).isValid())
                return std::nullopt;
        const QModelIndex proxy = r.filter->mapFromSource(fsIndex);
        if (!proxy.isValid())
            return std::nullopt;
        return createIndex(proxy.row(), 0, record(k, fsIndex.parent()));
    }

    // A node's root and its index in that root's filter; k is -1 for the drives folder and
    // virtual folders.
    std::pair<int, QModelIndex> toProxy(const QModelIndex& index) const
    {
        if (!index.isValid())
            return {-1, {}};
        void* p = index.internalPointer();
        int k = -1;
        if (!p) {
            k = m_places[size_t(index.row())].root;
        } else if (p == computerTag()) {
            k = volumeRoot(index.row());
        } else {
            const Record* rec = static_cast<const Record*>(p);
            if (!rec->fsParent.isValid())
                return {-1, {}};
            const ShellFilter* filter = root(rec->root).filter;
            const QModelIndex parent = filter->mapFromSource(rec->fsParent);
            if (!parent.isValid())
                return {-1, {}};
            return {rec->root, filter->index(index.row(), 0, parent)};
        }
        if (k < 0 || !root(k).fsIndex.isValid())
            return {-1, {}};
        return {k, root(k).filter->mapFromSource(root(k).fsIndex)};
    }

    QString pathOf(const QModelIndex& index) const
    {
        if (!index.isValid())
            return {};
        const auto [k, proxy] = toProxy(index);
        if (k < 0)
            return {};
        if (!index.internalPointer() || index.internalPointer() == computerTag())
            return root(k).path;
        return m_fs->filePath(root(k).filter->mapToSource(proxy));
    }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override
    {
        if (row < 0 || column != 0 || row >= rowCount(parent))
            return {};
        if (!parent.isValid())
            return createIndex(row, 0, nullptr);
        if (!parent.internalPointer() && m_places[size_t(parent.row())].place == Place::Computer)
            return createIndex(row, 0, computerTag());
        const auto [k, proxy] = toProxy(parent);
        if (k < 0)
            return {};
        return createIndex(row, 0, record(k, root(k).filter->mapToSource(proxy)));
    }

    QModelIndex parent(const QModelIndex& child) const override
    {
        void* p = child.isValid() ? child.internalPointer() : nullptr;
        if (!p)
            return {};
        if (p == computerTag())
            return placeIndex(Place::Computer);
        const Record* rec = static_cast<const Record*>(p);
        const Root& r = root(rec->root);
        if (!rec->fsParent.isValid())
            return {};
        if (m_fs->filePath(rec->fsParent) == r.path)
            return rootNode(rec->root);
        const QModelIndex proxy = r.filter->mapFromSource(rec->fsParent);
        if (!proxy.isValid())
            return {};
        return createIndex(proxy.row(), 0, record(rec->root, rec->fsParent.parent()));
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        if (!parent.isValid())
            return int(m_places.size());
        if (parent.column() != 0)
            return 0;
        if (!parent.internalPointer() && m_places[size_t(parent.row())].place == Place::Computer)
            return int(m_volumes.size());
        const auto [k, proxy] = toProxy(parent);
        return k < 0 || !proxy.isValid() ? 0 : root(k).filter->rowCount(proxy);
    }

    int columnCount(const QModelIndex& = {}) const override { return 1; }

    bool hasChildren(const QModelIndex& parent = {}) const override
    {
        if (!parent.isValid())
            return true;
        if (!parent.internalPointer() && m_places[size_t(parent.row())].place == Place::Computer)
            return !m_volumes.empty();
        const auto [k, proxy] = toProxy(parent);
        return k >= 0 && proxy.isValid() && root(k).filter->hasChildren(proxy);
    }

    bool canFetchMore(const QModelIndex& parent) const override
    {
        const auto [k, proxy] = toProxy(parent);
        return k >= 0 && proxy.isValid() && root(k).filter->canFetchMore(proxy);
    }

    void fetchMore(const QModelIndex& parent) override
    {
        const auto [k, proxy] = toProxy(parent);
        if (k >= 0 && proxy.isValid())
            root(k).filter->fetchMore(proxy);
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        if (!index.internalPointer() || index.internalPointer() == computerTag()) {
            const bool place = !index.internalPointer();
            if (role == Qt::DisplayRole)
                return place ? m_places[size_t(index.row())].label : m_volumes[size_t(index.row())].label;
            if (role == Qt::DecorationRole)
                return place ? m_places[size_t(index.row())].icon : m_icons->icon(QFileIconProvider::Drive);
            if (role == Qt::ToolTipRole)
                return pathOf(index);
            return {};
        }
        const auto [k, proxy] = toProxy(index);
        return k < 0 ? QVariant() : root(k).filter->data(proxy, role);
    }

private:
    struct PlaceEntry {
        Place place;
        int root;
        QString label;
        QIcon icon;
    };

    // The rows under one file-system folder as root `root` shows them.
    struct Record {
        int root;
        QPersistentModelIndex fsParent;
    };

    static void* computerTag()
    {
        static char tag;
        return &tag;
    }

    int volumeRoot(int volumeRow) const
    {
        for (int k = 0; k < rootCount(); ++k)
            if (root(k).volumeRow == volumeRow)
                return k;
        return -1;
    }

    void addPlaceRoot(Place place, const QString& path, const QString& label, const QIcon& icon)
    {
        m_places.push_back({place, int(m_roots.size()), label, icon});
        addRoot(path, int(m_places.size()) - 1, -1);
    }

    void addRoot(const QString& path, int placeRow, int volumeRow)
    {
        Root r;
        r.path = path;
        r.placeRow = placeRow;
        r.volumeRow = volumeRow;
        r.filter = new ShellFilter(m_fs, m_settings, this);
        m_settings->rootPaths.append(path);
        m_roots.push_back(r);
        connectFilter(int(m_roots.size()) - 1);
    }

public:
    // Finds (and lists) the folders of the roots; done once the filters know every root path.
    void resolveRoots()
    {
        for (Root& r : m_roots)
            r.fsIndex = m_fs->index(r.path);
    }

    void refilter()
    {
        for (Root& r : m_roots)
            r.filter->refilter();
    }

    void resort(Qt::SortOrder order)
    {
        for (Root& r : m_roots)
            r.filter->resort(order);
    }

private:
    Record* record(int k, const QModelIndex& fsParent) const
    {
        const QModelIndex fs0 = fsParent.siblingAtColumn(0);
        const auto key = qMakePair(k, static_cast<const void*>(fs0.internalPointer()));
        Record* rec = m_records.value(key);
        if (rec && rec->fsParent == fs0)
            return rec;
        m_storage.push_back(std::make_unique<Record>(Record{k, fs0}));
        rec = m_storage.back().get();
        m_records.insert(key, rec);
        return rec;
    }

    // The node of a filter's parent index, or nullopt when the root does not show it.
    std::optional<QModelIndex> nodeOfProxy(int k, const QModelIndex& proxyParent)
    {
        if (!proxyParent.isValid())
            return std::nullopt;
        return nodeOf(k, root(k).filter->mapToSource(proxyParent));
    }

    void connectFilter(int k)
    {
        ShellFilter* filter = m_roots[size_t(k)].filter;
        auto pending = std::make_shared<std::vector<bool>>();
        connect(filter, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this, k, pending](const QModelIndex& parent, int first, int last) {
                    const auto node = nodeOfProxy(k, parent);
                    pending->push_back(node.has_value());
                    if (node)
                        beginInsertRows(*node, first, last);
                });
        connect(filter, &QAbstractItemModel::rowsInserted, this, [this, pending] {
            if (!pending->empty() && pending->back())
                endInsertRows();
            if (!pending->empty())
                pending->pop_back();
        });
        connect(filter, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this, k, pending](const QModelIndex& parent, int first, int last) {
                    const auto node = nodeOfProxy(k, parent);
                    pending->push_back(node.has_value());
                    if (node)
                        beginRemoveRows(*node, first, last);
                });
        connect(filter, &QAbstractItemModel::rowsRemoved, this, [this, pending] {
            if (!pending->empty() && pending->back())
                endRemoveRows();
            if (!pending->empty())
                pending->pop_back();
        });
        connect(filter, &QAbstractItemModel::dataChanged, this,
                [this, k](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                    if (topLeft.column() > 0)
                        return;
                    const auto first = nodeOfProxyItem(k, topLeft);
                    const auto last = nodeOfProxyItem(k, bottomRight.siblingAtColumn(0));
                    if (first && last)
                        emit dataChanged(*first, *last, roles);
                });
        auto moving = std::make_shared<std::vector<std::pair<QPersistentModelIndex, QPersistentModelIndex>>>();
        connect(filter, &QAbstractItemModel::layoutAboutToBeChanged, this, [this, k, moving] {
            emit layoutAboutToBeChanged();
            moving->clear();
            for (const QModelIndex& node : persistentIndexList()) {
                const void* p = node.internalPointer();
                if (!p || p == computerTag() || static_cast<const Record*>(p)->root != k)
                    continue;
                const auto [kk, proxy] = toProxy(node);
                const QModelIndex fs = kk < 0 ? QModelIndex() : root(k).filter->mapToSource(proxy);
                moving->emplace_back(node, fs);
            }
        });
        connect(filter, &QAbstractItemModel::layoutChanged, this, [this, k, moving] {
            for (const auto& [node, fs] : *moving)
                changePersistentIndex(node, fs.isValid() ? nodeOf(k, fs).value_or(QModelIndex()) : QModelIndex());
            moving->clear();
            emit layoutChanged();
        });
        connect(filter, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(filter, &QAbstractItemModel::modelReset, this, [this] {
            m_records.clear();
            endResetModel();
        });
    }

    std::optional<QModelIndex> nodeOfProxyItem(int k, const QModelIndex& proxy)
    {
        return proxy.isValid() ? nodeOf(k, root(k).filter->mapToSource(proxy)) : std::nullopt;
    }

    QFileSystemModel* m_fs;
    FilterSettings* m_settings;
    QFileIconProvider* m_icons;
    std::vector<PlaceEntry> m_places;
    std::vector<Volume> m_volumes;
    std::vector<Root> m_roots;
    // Records stay allocated for the model's life so that no index can point at freed memory;
    // the hash finds the current one for a folder.
    mutable QHash<QPair<int, const void*>, Record*> m_records;
    mutable std::vector<std::unique_ptr<Record>> m_storage;
};

// Underlines the item under the mouse in the link colour while hot tracking is on.
class HotTrackDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool on = false;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (on && (option->state & QStyle::State_MouseOver)) {
            option->font.setUnderline(true);
            option->palette.setColor(QPalette::Text, option->palette.color(QPalette::Link));
        }
    }
};

} // namespace

class ShellTree::Private {
public:
    QFileSystemModel* fs = nullptr;
    QFileIconProvider icons;
    FilterSettings settings;
    ShellModel* model = nullptr;
    HotTrackDelegate* delegate = nullptr;
    bool showVirtual = false;
    Qt::SortOrder order = Qt::AscendingOrder;
    // A new selection whose folder is still being listed: scrolled into view again once the
    // listing is in.
    QPersistentModelIndex pendingScroll;
    QString pendingFolder;
    // The rows in view and their heights in the viewport before the rows changed, the one
    // under the pointer first: the first of them still shown is put back at its height, so
    // rows arriving or leaving elsewhere do not move what the user is looking at or aiming at.
    struct Mark {
        QPersistentModelIndex node;
        int top = 0;
    };
    std::vector<Mark> marks;
    bool changing = false;   // a change is under way since the place was taken
};

ShellTree::ShellTree(QWidget* parent) : QTreeView(parent), d(new Private)
{
    d->fs = new QFileSystemModel(this);
    d->fs->setIconProvider(&d->icons);
    d->fs->setFilter(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    d->fs->setReadOnly(true);
    d->fs->setRootPath(QStringLiteral("/"));
    d->model = new ShellModel(d->fs, &d->settings, &d->icons, this);
    d->model->resolveRoots();
    d->model->resort(d->order);

    // The place of the rows is taken before the view itself hears of a change (these
    // connections come first), while its layout still matches the rows; the view puts it back
    // when it lays the rows out anew (doItemsLayout), before anything is drawn or clicked.
    const auto remember = [this] { rememberPlace(); };
    const auto settle = [this] {
        // A change the view needs no new layout for moved nothing: the place is let go.
        QTimer::singleShot(0, this, [this] {
            executeDelayedItemsLayout();
            d->marks.clear();
            d->changing = false;
        });
    };
    connect(d->model, &QAbstractItemModel::rowsAboutToBeInserted, this, remember);
    connect(d->model, &QAbstractItemModel::rowsAboutToBeRemoved, this, remember);
    connect(d->model, &QAbstractItemModel::layoutAboutToBeChanged, this, remember);
    connect(d->model, &QAbstractItemModel::rowsInserted, this, settle);
    connect(d->model, &QAbstractItemModel::rowsRemoved, this, settle);
    connect(d->model, &QAbstractItemModel::layoutChanged, this, settle);

    d->delegate = new HotTrackDelegate(this);
    setItemDelegate(d->delegate);
    setModel(d->model);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setIndentation(19);
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // A long name widens the column and the tree scrolls sideways, instead of cutting it.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    setTextElideMode(Qt::ElideNone);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
            [this] { d->pendingScroll = QPersistentModelIndex(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit pathChanged(path()); });
    connect(d->fs, &QFileSystemModel::directoryLoaded, this, [this](const QString& folder) {
        const QString loaded = cleanPath(folder);
        if (d->pendingScroll.isValid() && loaded == d->pendingFolder) {
            // The model sorts the new rows a moment after it reports them: scroll once they
            // have settled, or the node may end up below the visible part.
            QTimer::singleShot(50, this, [this] {
                if (d->pendingScroll.isValid() && d->pendingScroll == currentIndex())
                    scrollTo(d->pendingScroll, QAbstractItemView::PositionAtCenter);
                d->pendingScroll = QPersistentModelIndex();
            });
        }
        emit folderLoaded(loaded);
    });
}

ShellTree::~ShellTree()
{
    setModel(nullptr);
    delete d->model;
    delete d->fs;
    delete d;
}

QString ShellTree::path() const
{
    const QModelIndexList selected = selectionModel()->selectedRows();
    return selected.isEmpty() ? QString() : d->model->pathOf(selected.first());
}

QString ShellTree::pathOf(const QModelIndex& index) const
{
    return index.model() == d->model ? d->model->pathOf(index) : QString();
}

QModelIndex ShellTree::indexOfPath(const QString& path)
{
    const QString clean = cleanPath(path);
    const QFileInfo info(clean);
    if (clean.isEmpty() || !info.exists() || (!info.isDir() && !d->settings.showFiles))
        return {};
    const int k = d->model->rootForPath(clean);
    if (k < 0)
        return {};
    const QModelIndex fsIndex = d->fs->index(clean);
    return d->model->nodeOf(k, fsIndex).value_or(QModelIndex());
}

bool ShellTree::setPath(const QString& path)
{
    const QModelIndex node = indexOfPath(path);
    if (!node.isValid())
        return false;
    // Only a folder still to be listed brings the node back into view once its listing is in;
    // the model also reports a listed folder again whenever it changes, long after the user
    // may have scrolled elsewhere.
    const QString folder = QFileInfo(cleanPath(path)).path();
    const bool listing = d->fs->canFetchMore(d->fs->index(folder));
    // The folders on the way are listed in the background; their nodes stay where they are
    // while brothers arrive.
    for (QModelIndex up = node.parent(); up.isValid(); up = up.parent()) {
        if (d->model->canFetchMore(up))
            d->model->fetchMore(up);
        expand(up);
    }
    setCurrentIndex(node);
    // In the middle: a name wider than the pane may bring the sideways scroll bar, which would
    // cover a node shown on the last line.
    scrollTo(node, QAbstractItemView::PositionAtCenter);
    d->pendingScroll = listing ? QPersistentModelIndex(node) : QPersistentModelIndex();
    d->pendingFolder = folder;
    return true;
}

void ShellTree::setShowFiles(bool show)
{
    if (d->settings.showFiles == show)
        return;
    d->settings.showFiles = show;
    d->model->refilter();
}

bool ShellTree::showFiles() const
{
    return d->settings.showFiles;
}

void ShellTree::setFileMask(const QString& mask)
{
    d->settings.mask = mask;
    d->settings.patterns.clear();
    const QStringList parts = mask.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QString pattern = part.trimmed();
        if (pattern == QLatin1String("*") || pattern == QLatin1String("*.*")) {
            d->settings.patterns.clear();
            break;
        }
        if (!pattern.isEmpty())
            d->settings.patterns.push_back(QRegularExpression(
                QRegularExpression::wildcardToRegularExpression(pattern),
                QRegularExpression::CaseInsensitiveOption));
    }
    d->model->refilter();
}

QString ShellTree::fileMask() const
{
    return d->settings.mask;
}

void ShellTree::setAllowFileHook(AllowFileHook hook)
{
    d->settings.hook = std::move(hook);
    d->model->refilter();
}

void ShellTree::setShowHidden(bool show)
{
    if (d->settings.showHidden == show)
        return;
    d->settings.showHidden = show;
    d->model->refilter();
}

bool ShellTree::showHidden() const
{
    return d->settings.showHidden;
}

void ShellTree::setShowVirtualFolders(bool show)
{
    d->showVirtual = show;
    d->model->setTrashShown(show);
}

bool ShellTree::showVirtualFolders() const
{
    return d->showVirtual;
}

void ShellTree::setHotTracking(bool on)
{
    d->delegate->on = on;
    setMouseTracking(on);
    viewport()->setAttribute(Qt::WA_Hover, on);
    viewport()->update();
}

bool ShellTree::hotTracking() const
{
    return d->delegate->on;
}

void ShellTree::setSortType(SortType type)
{
    if (d->settings.sortType == type)
        return;
    d->settings.sortType = type;
    d->model->resort(d->order);
}

ShellTree::SortType ShellTree::sortType() const
{
    return d->settings.sortType;
}

void ShellTree::setSortOrder(Qt::SortOrder order)
{
    if (d->order == order)
        return;
    d->order = order;
    d->model->resort(order);
}

Qt::SortOrder ShellTree::sortOrder() const
{
    return d->order;
}

void ShellTree::selectDrivesFolder(bool expandOneLevel)
{
    const QModelIndex computer = d->model->placeIndex(ShellModel::Place::Computer);
    setCurrentIndex(computer);
    if (expandOneLevel)
        expand(computer);
    scrollTo(computer);
}

void ShellTree::selectDesktop()
{
    collapseAll();
    const QModelIndex desktop = d->model->placeIndex(ShellModel::Place::Desktop);
    setCurrentIndex(desktop);
    expand(desktop);
    scrollTo(desktop);
}

QString ShellTree::desktopPath()
{
    const QString desktop = cleanPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir())
        return desktop;
    return cleanPath(QDir::homePath());
}

bool ShellTree::viewportEvent(QEvent* event)
{
    // A name that runs past the pane's edge shows whole in a tooltip.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid()) {
            const QRect rect = visualRect(index);
            const int wanted = sizeHintForIndex(index).width();
            if (rect.left() < 0 || rect.left() + wanted > viewport()->width()) {
                QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), viewport(), rect);
                return true;
            }
        }
    }
    return QTreeView::viewportEvent(event);
}

void ShellTree::rememberPlace()
{
    // Several changes may come before the view lays its rows out again: the place before the
    // first of them counts.
    if (d->changing)
        return;
    d->changing = true;
    d->marks.clear();
    const QRect area = viewport()->rect();
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    const bool pointed = viewport()->underMouse() && area.contains(pointer);
    for (QModelIndex node = indexAt(QPoint(0, 0)); node.isValid(); node = indexBelow(node)) {
        const QRect rect = visualRect(node);
        if (!rect.isValid() || rect.top() > area.bottom())
            break;
        d->marks.push_back({QPersistentModelIndex(node), rect.top()});
    }
    // Nearest the pointer first; without it, from the top down.
    if (pointed) {
        std::stable_sort(d->marks.begin(), d->marks.end(), [&](const Private::Mark& a, const Private::Mark& b) {
            const auto distance = [&](const Private::Mark& m) {
                const int middle = m.top + rowHeight(m.node) / 2;
                return std::abs(middle - pointer.y());
            };
            return distance(a) < distance(b);
        });
    }
}

void ShellTree::doItemsLayout()
{
    QTreeView::doItemsLayout();
    if (!d->changing)
        return;
    d->changing = false;
    std::vector<Private::Mark> marks;
    marks.swap(d->marks);
    for (const Private::Mark& mark : marks) {
        if (!mark.node.isValid())
            continue;
        const QRect rect = visualRect(mark.node);
        if (!rect.isValid())
            continue;
        if (rect.top() != mark.top)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + rect.top() - mark.top);
        return;
    }
}

void ShellTree::mousePressEvent(QMouseEvent* event)
{
    // The user has taken over: a new selection's listing no longer scrolls the tree.
    d->pendingScroll = QPersistentModelIndex();
    // A right click opens a menu for the item under the mouse without moving the selection.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}
