// The stub's next-disk dialog: what it shows and what AskNextDisk answers for each way out.
#include "NextDisk.h"
#include "TestDialogs.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Drives AskNextDisk with TestDialogs in the user's place. A callback in onNextDisk gets the open
// form while the call is still running, and reads it or clicks its buttons. The test then compares
// the returned answer, the path passed in by reference and the count of dialogs. One test reads
// the texts of a single dialog; the other runs the rows of its data function, each in its own
// temporary folder.
class TestNextDisk : public QObject {
    Q_OBJECT

private slots:
    void showsTheRequest();
    void answers_data();
    void answers();

private:
    QTemporaryDir m_dir;
};

void TestNextDisk::showsTheRequest()
{
    TestDialogs dialogs;
    QString shownMessage, shownPath, shownTitle;
    bool readOnly = false;
    QStringList buttons;
    dialogs.onNextDisk = [&](TNeedDiskForm& form) {
        shownTitle = form.windowTitle();
        shownMessage = form.laMsg->text();
        shownPath = form.edPath->text();
        readOnly = form.edPath->isReadOnly();
        buttons = QStringList { form.laBlockPath->text(), form.btnBrowse->text(), form.btnContinue->text(),
                                form.btnAbort->text() };
        // A failed check in here returns from the lambda only. QtTest still records the failure,
        // but the test function goes on.
        QCOMPARE(form.size(), QSize(339, 182));
        QVERIFY(!form.btnContinue->isDefault());
    };
    QString path = m_dir.filePath(QStringLiteral("movie.002"));
    // The callback clicks nothing, so TestDialogs rejects the form that is still visible and the
    // answer is false.
    QVERIFY(!AskNextDisk(3, 5, path, dialogs));
    QCOMPARE(shownTitle, QStringLiteral("Insert next disk"));
    QCOMPARE(shownMessage, QStringLiteral("Please insert disk #3 from 5 disks."));
    QCOMPARE(shownPath, m_dir.filePath(QStringLiteral("movie.002")));
    QVERIFY(readOnly);
    QCOMPARE(buttons, (QStringList { "&Location of the file:", "Bro&wse...", "&Continue", "&Abort" }));
}

enum class Action { None, Continue, Abort, Escape, BrowseThenContinue, BrowseCancelledThenContinue };
// Lets the enum travel through addColumn, newRow and QFETCH, which store values as QVariant.
Q_DECLARE_METATYPE(Action)

void TestNextDisk::answers_data()
{
    QTest::addColumn<int>("disk");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("fileThere");
    QTest::addColumn<Action>("action");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QString>("expectedPath");   // name in the folder; the asked one when empty
    QTest::addColumn<int>("dialogs");

    // A disk past the count (6 of 5) and, in the next row, a count of 0 are answered with true and
    // no dialog.
    QTest::newRow("disk 6 of 5") << 6 << 5 << false << Action::None << true << QString() << 0;
    QTest::newRow("count 0") << 1 << 0 << false << Action::None << true << QString() << 0;
    QTest::newRow("continue, disk inserted") << 3 << 5 << true << Action::Continue << true << QString() << 1;
    QTest::newRow("continue, disk missing") << 3 << 5 << false << Action::Continue << false << QString() << 1;
    QTest::newRow("abort") << 3 << 5 << true << Action::Abort << false << QString() << 1;
    QTest::newRow("escape") << 3 << 5 << true << Action::Escape << false << QString() << 1;
    QTest::newRow("browse elsewhere") << 3 << 5 << false << Action::BrowseThenContinue << true
                                      << QStringLiteral("elsewhere/movie.002") << 1;
    QTest::newRow("browse cancelled") << 3 << 5 << false << Action::BrowseCancelledThenContinue << false
                                      << QString() << 1;
}

void TestNextDisk::answers()
{
    QFETCH(int, disk);
    QFETCH(int, count);
    QFETCH(bool, fileThere);
    QFETCH(Action, action);
    QFETCH(bool, expected);
    QFETCH(QString, expectedPath);
    QFETCH(int, dialogs);

    QTemporaryDir dir;
    const QString asked = dir.filePath(QStringLiteral("movie.002"));
    if (fileThere)
        QVERIFY(QFile(asked).open(QIODevice::WriteOnly));
    // The second folder and its file exist in every row. "continue, disk missing" must therefore
    // fail although a movie.002 lies elsewhere.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
    const QString other = dir.filePath(QStringLiteral("elsewhere/movie.002"));
    QVERIFY(QFile(other).open(QIODevice::WriteOnly));

    TestDialogs answers;
    // An empty name is what a cancelled file choice gives; the path must then stay the asked one,
    // where no file is.
    answers.fileAnswer = action == Action::BrowseThenContinue ? other : QString();
    answers.onNextDisk = [action](TNeedDiskForm& form) {
        switch (action) {
        case Action::Continue: form.btnContinue->click(); break;
        case Action::Abort: form.btnAbort->click(); break;
        case Action::Escape: QTest::keyClick(&form, Qt::Key_Escape); break;
        case Action::BrowseThenContinue:
        case Action::BrowseCancelledThenContinue:
            form.btnBrowse->click();
            form.btnContinue->click();
            break;
        case Action::None: break;
        }
    };

    QString path = asked;
    QCOMPARE(AskNextDisk(quint16(disk), quint16(count), path, answers), expected);
    // An empty expectedPath means that AskNextDisk must hand the path back unchanged, also after
    // an abort.
    QCOMPARE(path, expectedPath.isEmpty() ? asked : dir.filePath(expectedPath));
    QCOMPARE(answers.dialogsShown, dialogs);
    QVERIFY(answers.messages.isEmpty());
}

QTEST_MAIN(TestNextDisk)
#include "tst_nextdisk.moc"
