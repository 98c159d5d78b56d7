// The shell tree on a temporary folder: selection by path, mask and allow hook, hidden items,
// the four sorts both ways, folders only, and the drives folder.
#include "ShellTree.h"

#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

#include <utime.h>

namespace {

// Creates a file of exactly size bytes. Without a modified argument the default QDateTime is
// invalid and the file keeps the time of writing. By default a failing QVERIFY records the failure
// and returns from this helper alone, so the calling test function goes on to its next statement.
void writeFile(const QString& path, int size, const QDateTime& modified = {})
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(QByteArray(size, 'x'));
    // Must come before the time is set: bytes still buffered would reach the disk when the file
    // closes and move the modification time to the present.
    file.flush();
    if (modified.isValid())
        QVERIFY(file.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Uses utime because it takes a path and so works on a directory, which QFile can't open for
// writing. Times are kept in whole seconds, and access and modification time get the same value.
void setFolderTime(const QString& path, const QDateTime& modified)
{
    const utimbuf times{modified.toSecsSinceEpoch(), modified.toSecsSinceEpoch()};
    QCOMPARE(utime(QFile::encodeName(path).constData(), &times), 0);
}

// The names a node shows once its folder has been listed.
QStringList childNames(ShellTree& tree, const QModelIndex& node)
{
    // Reads the rows the model holds at this moment, in their shown order, and does not ask for a
    // listing. For a folder that may not be listed yet, go through expectChildren, which fetches
    // and waits.
    QStringList names;
    const QAbstractItemModel* model = tree.model();
    for (int row = 0; row < model->rowCount(node); ++row)
        names << model->index(row, 0, node).data().toString();
    return names;
}

// count folder names "<prefix>00", "<prefix>01", ...
QStringList names(const char* prefix, int count)
{
    // The number is padded to two digits, so names("m", 12) runs from m00 to m11 and plain text
    // order equals numeric order. From 100 on the names grow a digit and that no longer holds.
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QString::fromLatin1(prefix) + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return list;
}

// Runs a function whenever an object receives events of one type (before it handles them).
class EventRecorder : public QObject {
public:
    // The callback usually captures locals of the test by reference, so declare the recorder after
    // them. Locals are destroyed in reverse order, and the filter is then gone before what it
    // writes to.
    EventRecorder(QObject* watched, QEvent::Type type, std::function<void()> onEvent)
        : m_type(type), m_onEvent(std::move(onEvent))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Returning false passes the event on, so the watched object still handles it as usual. A
        // recorder for paint events therefore observes a frame without suppressing it.
        if (event->type() == m_type)
            m_onEvent();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_onEvent;
};

} // namespace

// The test functions share one folder tree on disk, built once by initTestCase, while each
// function or data row makes its own ShellTree. Functions that change the disk work in subfolders
// of their own or empty the folder again afterwards, so the listings expected elsewhere stay true.
// Keep to that when adding a test, since Qt Test runs the slots in the order they are declared.
class TestShellTree : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The cleaned path of m_dir, without a trailing slash, so that paths built from it with "/"
    // can be compared as plain strings with what the tree reports.
    QString m_root;

    // Lists folder in tree and waits until it shows the expected names.
    void expectChildren(ShellTree& tree, const QString& folder, const QStringList& expected)
    {
        // The node has to exist before its children are listed, so indexOfPath is expected to find
        // a folder that the tree has not shown so far.
        const QModelIndex node = tree.indexOfPath(folder);
        QVERIFY2(node.isValid(), qPrintable(folder));
        // A folder that is listed already has nothing more to fetch; the helper can therefore be
        // called again after a setting changes, just to wait for the new rows.
        if (tree.model()->canFetchMore(node))
            tree.model()->fetchMore(node);
        // The macro evaluates both calls again on each try while events are processed. The index
        // is looked up afresh each time, because a plain QModelIndex may not survive rows being
        // inserted or removed in between.
        QTRY_COMPARE(childNames(tree, tree.indexOfPath(folder)), expected);
    }

private slots:
    void initTestCase()
    {
        // Sends the QStandardPaths locations to test directories, away from the user's own data.
        // It has to happen before the first tree is made.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        m_root = QDir::cleanPath(m_dir.path());
        // Sizes and times run against the names, so each sort gives its own order.
        QVERIFY(QDir(m_root).mkpath("tree/b-folder/inner/deep"));
        QVERIFY(QDir(m_root).mkpath("tree/a-folder"));
        QVERIFY(QDir(m_root).mkpath("tree/.hidden-folder"));
        // A fixed day in the past: the offsets below give every visible file and folder a
        // different date, whatever the clock says when the test runs.
        const QDateTime base(QDate(2001, 5, 1), QTime(12, 0));
        writeFile(m_root + "/tree/a.tvo", 300, base.addDays(2));
        writeFile(m_root + "/tree/b.dat", 100, base.addDays(3));
        writeFile(m_root + "/tree/c.TVO", 200, base.addDays(1));
        writeFile(m_root + "/tree/d.bat", 50, base.addDays(4));
        writeFile(m_root + "/tree/.hidden.txt", 10, base);
        writeFile(m_root + "/tree/b-folder/inner/deep/set.001", 5, base);
        // Folder times are set last, since creating an entry in a folder updates that folder's own
        // modification time. b-folder gets the earlier date, so sorting by date puts it before
        // a-folder, against the order of the names.
        setFolderTime(m_root + "/tree/b-folder", base.addDays(8));
        setFolderTime(m_root + "/tree/a-folder", base.addDays(9));
    }

    void setPathSelectsUnloadedNodes_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<bool>("showFiles");
        QTest::addColumn<bool>("found");
        QTest::newRow("deep folder") << "tree/b-folder/inner/deep" << false << true;
        QTest::newRow("trailing slash") << "tree/b-folder/inner/" << false << true;
        QTest::newRow("file with files shown") << "tree/b-folder/inner/deep/set.001" << true << true;
        // The same path as in the row above, refused here just because files are not shown.
        QTest::newRow("file in folders-only tree") << "tree/b-folder/inner/deep/set.001" << false << false;
        QTest::newRow("missing") << "tree/no-such-folder" << false << false;
        QTest::newRow("hidden folder, hidden off") << "tree/.hidden-folder" << false << false;
    }

    void setPathSelectsUnloadedNodes()
    {
        QFETCH(QString, relative);
        QFETCH(bool, showFiles);
        QFETCH(bool, found);
        ShellTree tree;
        tree.setShowFiles(showFiles);
        // Gives a known start with an empty path, so a refused setPath can be recognised by the
        // path still being empty. The spy is made after this step so that it does not count this
        // selection.
        tree.selectDrivesFolder();
        QSignalSpy changed(&tree, &ShellTree::pathChanged);
        const QString path = m_root + "/" + relative;
        QCOMPARE(tree.setPath(path), found);
        // A path that can't be shown must leave the selection as it was and report nothing.
        if (!found) {
            QCOMPARE(tree.path(), QString());
            QCOMPARE(changed.count(), 0);
            return;
        }
        // Drops the trailing slash, so "tree/b-folder/inner/" is expected to be reported as
        // ".../tree/b-folder/inner".
        const QString expected = QDir::cleanPath(path);
        QCOMPARE(tree.path(), expected);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), expected);
        // The node stays selected while its folders are listed around it.
        QSignalSpy loaded(&tree, &ShellTree::folderLoaded);
        // Waits for the listing of the folder that holds the selected item: for ".../inner/deep"
        // that is ".../inner". The spy starts after setPath returned, so the listing has to finish
        // later, from the event loop. Using contains allows for other folders on the way reporting
        // too.
        QTRY_VERIFY(loaded.contains(QVariantList{QFileInfo(expected).path()}));
        QCOMPARE(tree.path(), expected);
        QVERIFY(tree.isExpanded(tree.currentIndex().parent()));
    }

    void rootAndDrivesFolder()
    {
        ShellTree tree;
        // Selecting the root first makes the next step a real change of path, from "/" to empty,
        // which must be reported exactly once.
        QVERIFY(tree.setPath("/"));
        QCOMPARE(tree.path(), QString("/"));
        QSignalSpy changed(&tree, &ShellTree::pathChanged);
        tree.selectDrivesFolder();
        QCOMPARE(tree.path(), QString());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), QString());
        const QModelIndex computer = tree.currentIndex();
        QVERIFY(tree.isExpanded(computer));
        // The drives folder is a top-level node, and its first child is the file system root.
        QVERIFY(!computer.parent().isValid());
        QCOMPARE(tree.pathOf(tree.model()->index(0, 0, computer)), QString("/"));
    }

    void desktopAndVirtualFolders()
    {
        ShellTree tree;
        tree.selectDesktop();
        QCOMPARE(tree.path(), ShellTree::desktopPath());
        const int places = tree.model()->rowCount();
        tree.setShowVirtualFolders(true);
        QCOMPARE(tree.model()->rowCount(), places + 1);
        // The extra row is appended, so the old row count is its index. Take the count before
        // switching virtual folders on.
        const QModelIndex trash = tree.model()->index(places, 0);
        tree.setCurrentIndex(trash);
        // A node with no place in the file system reports an empty path, as the drives folder
        // does.
        QCOMPARE(tree.path(), QString());
        QVERIFY(!tree.model()->hasChildren(trash));
        tree.setShowVirtualFolders(false);
        QCOMPARE(tree.model()->rowCount(), places);
    }

    void maskAndAllowHook_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<bool>("hook");
        QTest::addColumn<QStringList>("expected");
        // Both folders are expected in every row: neither the mask nor the hook may filter
        // folders.
        const QStringList folders{"a-folder", "b-folder"};
        QTest::newRow("all") << "*.*" << false << folders + QStringList{"a.tvo", "b.dat", "c.TVO", "d.bat"};
        QTest::newRow("empty mask") << "" << false << folders + QStringList{"a.tvo", "b.dat", "c.TVO", "d.bat"};
        QTest::newRow("all, hook refuses .bat") << "*.*" << true << folders + QStringList{"a.tvo", "b.dat", "c.TVO"};
        QTest::newRow("one pattern, any case") << "*.tvo" << false << folders + QStringList{"a.tvo", "c.TVO"};
        // The blank after the semicolon is deliberate: each pattern has to be trimmed, or " *.bat"
        // would not match d.bat.
        QTest::newRow("two patterns") << "*.dat; *.bat" << false << folders + QStringList{"b.dat", "d.bat"};
        // The mask lets d.bat through and the hook then refuses it, leaving the folders. The other
        // files must never reach the hook, which is checked at the end of the test.
        QTest::newRow("hook asked only for matches") << "*.bat" << true << folders;
        QTest::newRow("no match") << "*.wsp" << false << folders;
    }

    void maskAndAllowHook()
    {
        QFETCH(QString, mask);
        QFETCH(bool, hook);
        QFETCH(QStringList, expected);
        ShellTree tree;
        tree.setShowFiles(true);
        QStringList asked;
        tree.setFileMask(mask);
        if (hook)
            tree.setAllowFileHook([&](const QFileInfo& file) {
                // The hook may also be called for files in other folders, so names are recorded
                // for the test's folder alone.
                if (file.absolutePath() == m_root + "/tree")
                    asked << file.fileName();
                return file.suffix() != "bat";
            });
        expectChildren(tree, m_root + "/tree", expected);
        QCOMPARE(tree.fileMask(), mask);
        QStringList patterns = mask.split(';');
        for (QString& pattern : patterns)
            pattern = pattern.trimmed();
        // The list is empty in rows without a hook, and the loop then checks nothing. An empty
        // mask counts as matching everything and is tested first, because it splits into a single
        // empty pattern. QDir::match ignores case, like the mask.
        for (const QString& name : asked)
            QVERIFY2(!name.endsWith("-folder") && (mask.isEmpty() || QDir::match(patterns, name)), qPrintable(name));
    }

    void hiddenItemsAndFoldersOnly()
    {
        ShellTree tree;
        const QString folder = m_root + "/tree";
        expectChildren(tree, folder, {"a-folder", "b-folder"});
        // From here on each setting changes under a folder that is already listed, so the tree
        // must bring its rows up to date by itself. Hidden names start with a dot and sort first
        // within the folders and within the files.
        tree.setShowHidden(true);
        expectChildren(tree, folder, {".hidden-folder", "a-folder", "b-folder"});
        tree.setShowFiles(true);
        expectChildren(tree, folder, {".hidden-folder", "a-folder", "b-folder", ".hidden.txt", "a.tvo", "b.dat", "c.TVO", "d.bat"});
        tree.setShowHidden(false);
        expectChildren(tree, folder, {"a-folder", "b-folder", "a.tvo", "b.dat", "c.TVO", "d.bat"});
        // Selects a file that the next setting will remove from the tree.
        QVERIFY(tree.setPath(folder + "/c.TVO"));
        // Going back to folders only takes the file away; the selection moves to a node still
        // shown, and the move is reported.
        QSignalSpy changed(&tree, &ShellTree::pathChanged);
        tree.setShowFiles(false);
        expectChildren(tree, folder, {"a-folder", "b-folder"});
        QVERIFY(tree.path() != folder + "/c.TVO");
        QVERIFY(!changed.isEmpty());
        // Only the last report is compared, so the selection may pass through other nodes on its
        // way as long as the final one is announced.
        QCOMPARE(changed.last().first().toString(), tree.path());
    }

    void sortTypesAndOrders_data()
    {
        QTest::addColumn<ShellTree::SortType>("type");
        QTest::addColumn<QStringList>("ascending");
        QTest::newRow("name") << ShellTree::SortType::Name
                              << QStringList{"a-folder", "b-folder", "a.tvo", "b.dat", "c.TVO", "d.bat"};
        // Types order as bat, dat, tvo regardless of case, and files of equal type fall back to
        // their names: a.tvo comes before c.TVO.
        QTest::newRow("type") << ShellTree::SortType::Type
                              << QStringList{"a-folder", "b-folder", "d.bat", "b.dat", "a.tvo", "c.TVO"};
        // By size the files run 50, 100, 200, 300 bytes. The folders keep their name order.
        QTest::newRow("size") << ShellTree::SortType::Size
                              << QStringList{"a-folder", "b-folder", "d.bat", "b.dat", "c.TVO", "a.tvo"};
        // By date the files lie 1, 2, 3 and 4 days after the base date, and the folders 8 and 9
        // days.
        QTest::newRow("date") << ShellTree::SortType::Date
                              << QStringList{"b-folder", "a-folder", "c.TVO", "a.tvo", "b.dat", "d.bat"};
    }

    void sortTypesAndOrders()
    {
        QFETCH(ShellTree::SortType, type);
        QFETCH(QStringList, ascending);
        ShellTree tree;
        tree.setShowFiles(true);
        tree.setSortType(type);
        QCOMPARE(tree.sortType(), type);
        const QString folder = m_root + "/tree";
        expectChildren(tree, folder, ascending);
        QVERIFY(tree.setPath(folder + "/b.dat"));
        // Descending reverses folders and files each, folders still first.
        tree.setSortOrder(Qt::DescendingOrder);
        QCOMPARE(tree.sortOrder(), Qt::DescendingOrder);
        QStringList descending = ascending.mid(0, 2) + ascending.mid(2);
        // The first two entries are the folders, so each group is reversed on its own. Sorted by
        // size, the descending list is b-folder, a-folder, a.tvo, c.TVO, b.dat, d.bat.
        std::reverse(descending.begin(), descending.begin() + 2);
        std::reverse(descending.begin() + 2, descending.end());
        // Compared without waiting: rows that are already loaded must be in their new order by the
        // time setSortOrder returns.
        QCOMPARE(childNames(tree, tree.indexOfPath(folder)), descending);
        tree.setSortOrder(Qt::AscendingOrder);
        QCOMPARE(childNames(tree, tree.indexOfPath(folder)), ascending);
        // The selection follows its node through the reordering.
        QCOMPARE(tree.path(), folder + "/b.dat");
        QCOMPARE(tree.currentIndex().data().toString(), QString("b.dat"));
    }

    void diskChangesShowByThemselves()
    {
        ShellTree tree;
        tree.setShowFiles(true);
        const QString folder = m_root + "/tree/a-folder";
        expectChildren(tree, folder, {});
        // The tree is given no call to refresh; the new rows can only come from it noticing the
        // change on disk. The removals below also leave a-folder empty, as the other tests expect
        // it.
        writeFile(folder + "/new.tvo", 1);
        QVERIFY(QDir(folder).mkdir("new-folder"));
        QTRY_COMPARE(childNames(tree, tree.indexOfPath(folder)), QStringList({"new-folder", "new.tvo"}));
        QVERIFY(QFile::remove(folder + "/new.tvo"));
        QVERIFY(QDir(folder).rmdir("new-folder"));
        QTRY_COMPARE(childNames(tree, tree.indexOfPath(folder)), QStringList());
    }

    void longNamesAreNotCut()
    {
        // 124 characters, far wider than the 220 pixel view. The distinct ending would show up a
        // name cut at its end.
        const QString name = QString(120, QLatin1Char('n')) + QStringLiteral("-end");
        const QString folder = m_root + "/long/" + name;
        QVERIFY(QDir().mkpath(folder));
        ShellTree tree;
        tree.resize(220, 200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QVERIFY(tree.setPath(folder));
        // A range above zero means the column has grown past the viewport. It is awaited because
        // the layout may follow after setPath returns.
        QTRY_VERIFY(tree.horizontalScrollBar()->maximum() > 0);
        const QModelIndex node = tree.indexOfPath(folder);
        QCOMPARE(node.data().toString(), name);
        // A row rectangle at least as wide as the size hint leaves room to draw the whole name
        // without an ellipsis.
        QVERIFY(tree.visualRect(node).width() >= tree.sizeHintForIndex(node).width());
    }

    // Rows come and go in a shown folder while the pointer rests on a row, in another part of
    // the tree than the selection (the user scrolled away): the row under the pointer stays
    // there, in every frame drawn, so that a click lands where the user aimed.
    void rowsStayPutWhileTheFolderChanges_data()
    {
        QTest::addColumn<QStringList>("created");
        QTest::addColumn<QStringList>("removed");
        QTest::newRow("folders arrive above") << names("a", 30) << QStringList();
        QTest::newRow("folders leave above") << QStringList() << names("k", 12);
        // Removes k00 to k05 while a00 to a04 arrive, so the rows above the pointer change by five
        // in and six out, and the folder ends with 51 entries.
        QTest::newRow("arrive and leave at once") << names("a", 5) << names("k", 12).mid(0, 6);
        QTest::newRow("folders arrive below") << names("z", 10) << QStringList();
        // The name m12-00 sorts after m12 and before m13, so it lands between m10 at the top of
        // the view and m15 under the pointer. Holding the top row still would not be enough here.
        QTest::newRow("folders arrive between the top row and the pointer") << names("m12-", 8) << QStringList();
    }

    void rowsStayPutWhileTheFolderChanges()
    {
        QFETCH(QStringList, created);
        QFETCH(QStringList, removed);
        // Each data row gets a folder of its own, named after its tag, because the test changes
        // the contents and must start from the same 52 folders.
        const QString folder = m_root + "/steady-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        const QStringList initial = names("k", 12) + names("m", 40);
        for (const QString& name : initial)
            QVERIFY(QDir().mkpath(folder + "/" + name));
        ShellTree tree;
        tree.resize(300, 200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QVERIFY(tree.setPath(folder + "/m39"));
        expectChildren(tree, folder, initial);
        QTest::qWait(100);   // the new selection's own scroll into view is over
        // The user scrolls up to m10, far from the selection, and rests the pointer on m15.
        tree.scrollTo(tree.indexOfPath(folder + "/m10"), QAbstractItemView::PositionAtTop);
        // A precondition: if the selection were visible, keeping it in view could hide a failure
        // to hold the pointed row.
        QVERIFY(!tree.viewport()->rect().intersects(tree.visualRect(tree.currentIndex())));
        const QModelIndex aimed = tree.indexOfPath(folder + "/m15");
        // On its name, which a wide column may leave far left of the row's middle.
        const QRect row = tree.visualRect(aimed);
        // Aims 30 pixels into the name but stays inside the viewport when it is scrolled sideways:
        // a row starting at -80 would give -50, which is clamped to 1.
        const QPoint pointer(std::clamp(row.left() + 30, 1, tree.viewport()->width() - 2), row.center().y());
        QVERIFY(tree.viewport()->rect().contains(pointer));
        QCursor::setPos(tree.viewport()->mapToGlobal(pointer));
        // The widget learns of the pointer through an enter event, so the test waits for it before
        // changing the disk.
        QTRY_VERIFY(tree.viewport()->underMouse());
        // A persistent index follows its node when rows are inserted or removed above it; a plain
        // one could end up naming another row.
        const QPersistentModelIndex aimedNode(aimed);
        QList<QPersistentModelIndex> drawn;
        // Notes the node under the pointer just before each paint, so a jump that lasts a single
        // frame is caught even if the view is right again at the end.
        EventRecorder recorder(tree.viewport(), QEvent::Paint, [&] { drawn << tree.indexAt(pointer); });

        for (const QString& name : created)
            QVERIFY(QDir().mkpath(folder + "/" + name));
        for (const QString& name : removed)
            QVERIFY(QDir(folder).rmdir(name));
        const int expected = int(initial.size() + created.size() - removed.size());
        QTRY_COMPARE(tree.model()->rowCount(tree.indexOfPath(folder)), expected);
        // Gives late layouts and repaints time to happen, so that they too are recorded and
        // checked.
        QTest::qWait(100);

        QCOMPARE(tree.indexAt(pointer), QModelIndex(aimedNode));
        for (const QPersistentModelIndex& node : std::as_const(drawn))
            QCOMPARE(node, aimedNode);
        QCOMPARE(tree.path(), folder + "/m39");
    }

    // A node selected by path scrolls into view once its folder's listing is in, but only
    // then: a later change in that folder must not bring it back after the user scrolled away.
    void selectionByPathDoesNotComeBackLater()
    {
        const QString folder = m_root + "/comeback";
        const QStringList initial = names("m", 40);
        for (const QString& name : initial)
            QVERIFY(QDir().mkpath(folder + "/" + name));
        ShellTree tree;
        tree.resize(300, 200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        // Lists the folder before anything in it is selected, so the later setPath has no listing
        // to wait for. A scroll request kept for the next listing would then fire on the change
        // made below.
        expectChildren(tree, folder, initial);
        QTest::qWait(100);
        // The folder is listed already when the node is selected.
        QVERIFY(tree.setPath(folder + "/m35"));
        QTest::qWait(100);
        const QModelIndex aimed = tree.indexOfPath(folder + "/m05");
        tree.scrollTo(aimed, QAbstractItemView::PositionAtTop);
        // What the user sees once the view has settled (a busy machine lays it out late).
        QTest::qWait(200);
        // The point lies in the topmost visible row, and that node stands for the scroll position.
        const QPersistentModelIndex topNode(tree.indexAt(QPoint(5, 5)));
        QVERIFY(topNode.isValid());
        // Sorts after m39, so it pushes none of the visible rows down. If the top row changes, the
        // view has scrolled.
        QVERIFY(QDir().mkpath(folder + "/zz-new"));
        QTRY_COMPARE(tree.model()->rowCount(tree.indexOfPath(folder)), 41);
        QTest::qWait(200);
        QCOMPARE(tree.indexAt(QPoint(5, 5)), QModelIndex(topNode));
    }

    void selectionStaysInViewWhenRowsArriveAbove()
    {
        const QString folder = m_root + "/many";
        for (int i = 0; i < 40; ++i)
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/m%1").arg(i, 2, 10, QLatin1Char('0'))));
        ShellTree tree;
        tree.resize(300, 200);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        const QString selected = folder + "/m30";
        QVERIFY(tree.setPath(selected));
        // The 40 names m00 to m39, built in place; waiting for them makes sure the listing is
        // complete before the view is scrolled.
        expectChildren(tree, folder, [] {
            QStringList names;
            for (int i = 0; i < 40; ++i)
                names << QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0'));
            return names;
        }());
        // Here the selection is in view when the rows arrive, so it is the row that must be kept
        // visible, unlike in the tests where the user has scrolled away.
        tree.scrollTo(tree.currentIndex());
        QVERIFY(tree.viewport()->rect().intersects(tree.visualRect(tree.currentIndex())));

        // Thirty folders that sort before it appear on the disk: several screens of rows.
        for (int i = 0; i < 30; ++i)
            QVERIFY(QDir().mkpath(folder + QStringLiteral("/a%1").arg(i, 2, 10, QLatin1Char('0'))));
        // 40 folders plus 30 new ones. The selected m30 moves from row 30 to row 60, so an
        // unchanged scroll position would leave it well below the view.
        QTRY_COMPARE(tree.model()->rowCount(tree.indexOfPath(folder)), 70);
        QCOMPARE(tree.path(), selected);
        QVERIFY(tree.viewport()->rect().intersects(tree.visualRect(tree.currentIndex())));
    }
};

// Creates the QApplication that widgets need and runs the private slots. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestShellTree)
#include "tst_shelltree.moc"
