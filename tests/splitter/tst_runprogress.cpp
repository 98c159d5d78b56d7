// The progress a running split, unite or verify shows beside its bar and in the title, from the
// engine's figures and the time worked.

#include "RunProgress.h"

#include <QTest>

// Checks the texts, percentage and time left that RunProgress derives from byte totals, block
// numbers and seconds worked. A table feeds figures(), where a fresh object is started, told its
// block, then given its bytes together with the elapsed time, and only then asked for its lines.
// Two more tests read percent() near the upper end of qint64 and start one object twice. Time is
// passed in as a plain number rather than measured, so every expected text is exact.
class TestRunProgress : public QObject {
    Q_OBJECT

private slots:
    void figures_data();
    void figures();
    void percentOfLargeFiles();
    void startForgetsTheLastRun();
};

void TestRunProgress::figures_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("blocks");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qint64>("block");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Whole seconds; -1 stands for "no estimate yet", which differs from 0, nothing worth showing
    // left.
    QTest::addColumn<qint64>("secondsLeft");
    QTest::addColumn<QString>("title");
    const qint64 mib = 1024 * 1024;
    QTest::newRow("nothing yet") << 700 * mib << qint64(7) << qint64(0) << 0.0 << qint64(1)
                                 << "0 % \u00b7 0 B of 700 MiB \u00b7 block 1 of 7" << "measuring the speed\u2026"
                                 << qint64(-1) << "0 % \u2013 movie.avi \u2014 Talvo split";
    // The first buffers go to the cache: too early a speed would promise too much.
    QTest::newRow("under a second") << 700 * mib << qint64(7) << 300 * mib << 0.5 << qint64(3)
                                    << "42 % \u00b7 300 MiB of 700 MiB \u00b7 block 3 of 7" << "measuring the speed\u2026"
                                    << qint64(-1) << "42 % \u2013 movie.avi \u2014 Talvo split";
    // 300 of 700 MiB is 42.86 %, shown as 42. 300 MiB in 10 s gives 30 MiB/s, and the remaining
    // 400 MiB take 13.3 s, cut to 13.
    QTest::newRow("42 % at 30 MiB/s") << 700 * mib << qint64(7) << 300 * mib << 10.0 << qint64(3)
                                      << "42 % \u00b7 300 MiB of 700 MiB \u00b7 block 3 of 7" << "30.0 MiB/s \u00b7 0:13 left"
                                      << qint64(13) << "42 % \u2013 movie.avi \u2014 Talvo split";
    // Rounded down: 100 % only once the last byte is through.
    QTest::newRow("one byte short") << qint64(1000) << qint64(1) << qint64(999) << 2.0 << qint64(1)
                                    << "99 % \u00b7 999 B of 1000 B \u00b7 block 1 of 1" << "499 B/s \u00b7 0:00 left"
                                    << qint64(0) << "99 % \u2013 movie.avi \u2014 Talvo split";
    // 3999 MiB remain at 1 MiB/s: 3999 s is 1 h, 6 min and 39 s. A block count of 0 leaves the
    // block part out of the first line.
    QTest::newRow("hours left") << 4000 * mib << qint64(0) << 1 * mib << 1.0 << qint64(0)
                                << "0 % \u00b7 1.00 MiB of 3.91 GiB" << "1.00 MiB/s \u00b7 1:06:39 left"
                                << qint64(3999) << "0 % \u2013 movie.avi \u2014 Talvo split";
    // With all bytes through, the second line gives the time taken in place of the time left: 5000
    // bytes in 4 s is 1250 B/s, or 1.22 KiB/s.
    QTest::newRow("all through") << qint64(5000) << qint64(2) << qint64(5000) << 4.0 << qint64(2)
                                 << "100 % \u00b7 4.88 KiB of 4.88 KiB \u00b7 block 2 of 2" << "1.22 KiB/s \u00b7 done in 0:04"
                                 << qint64(0) << "100 % \u2013 movie.avi \u2014 Talvo split";
    // A run over before its speed could be told still gives it at the end.
    QTest::newRow("through in a moment") << qint64(3000000) << qint64(3) << qint64(3000000) << 0.2 << qint64(3)
                                         << "100 % \u00b7 2.86 MiB of 2.86 MiB \u00b7 block 3 of 3"
                                         << "14.3 MiB/s \u00b7 done in 0:00" << qint64(0)
                                         << "100 % \u2013 movie.avi \u2014 Talvo split";
    // The engine may count a byte twice over a block it writes again; the line never says more
    // than there is.
    QTest::newRow("more than the total") << qint64(5000) << qint64(2) << qint64(6000) << 4.0 << qint64(3)
                                         << "100 % \u00b7 4.88 KiB of 4.88 KiB \u00b7 block 2 of 2"
                                         << "1.22 KiB/s \u00b7 done in 0:04" << qint64(0)
                                         << "100 % \u2013 movie.avi \u2014 Talvo split";
}

void TestRunProgress::figures()
{
    // QFETCH finds a column by name and type, so each of these has to match its addColumn above.
    QFETCH(qint64, total);
    QFETCH(qint64, blocks);
    QFETCH(qint64, done);
    QFETCH(double, seconds);
    QFETCH(qint64, block);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(qint64, secondsLeft);
    QFETCH(QString, title);
    RunProgress progress;
    progress.start(total, blocks);
    progress.setBlock(block);
    progress.setDone(done, seconds);
    QCOMPARE(progress.firstLine(), first);
    QCOMPARE(progress.secondLine(), second);
    QCOMPARE(progress.secondsLeft(), secondsLeft);
    // The percentage goes in front of the window's own title, where a shortened taskbar entry
    // still shows it.
    QCOMPARE(progress.title(QStringLiteral("movie.avi \u2014 Talvo split")), title);
}

void TestRunProgress::percentOfLargeFiles()
{
    // Past 2^63 / 100 bytes a plain product of done and 100 overflows.
    RunProgress progress;
    // An odd number, so total / 2 is cut to just under half: 49, not 50. As a double, total - 1
    // would equal total and give 100 instead of 99.
    const qint64 total = std::numeric_limits<qint64>::max();
    progress.start(total, 1);
    progress.setDone(total / 2, 1.0);
    QCOMPARE(progress.percent(), 49);
    progress.setDone(total - 1, 1.0);
    QCOMPARE(progress.percent(), 99);
    progress.setDone(total, 1.0);
    QCOMPARE(progress.percent(), 100);
}

void TestRunProgress::startForgetsTheLastRun()
{
    RunProgress progress;
    progress.start(1000, 2);
    progress.setBlock(2);
    progress.setDone(1000, 5.0);
    // The second start has to drop the bytes, the time and the block of the finished run. Without
    // a new setBlock the first line has no block part, although four blocks were announced.
    progress.start(2000, 4);
    QCOMPARE(progress.percent(), 0);
    QCOMPARE(progress.secondsLeft(), qint64(-1));
    QCOMPARE(progress.firstLine(), QStringLiteral("0 % \u00b7 0 B of 1.95 KiB"));
}

QTEST_APPLESS_MAIN(TestRunProgress)
#include "tst_runprogress.moc"
