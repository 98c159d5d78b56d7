// Where the main window and the help window open: a saved place on a screen that is there now.

#include "WindowPlacement.h"

#include <QTest>

Q_DECLARE_METATYPE(QList<QRect>)

class TestWindowPlacement : public QObject {
    Q_OBJECT

private slots:
    void placeOnScreen_data();
    void placeOnScreen();
};

void TestWindowPlacement::placeOnScreen_data()
{
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("placed");
    // 1280 x 800 with a 24-pixel panel at the top; a title bar of 30 and borders of 4.
    const QRect laptop(0, 24, 1280, 776);
    const QList<QRect> one { laptop };
    const QList<QRect> two { laptop, QRect(1280, 0, 1920, 1080) };
    QTest::newRow("inside stays") << QRect(100, 100, 720, 460) << one << QRect(100, 100, 720, 460);
    QTest::newRow("to the last pixel") << QRect(552, 24, 720, 742) << one << QRect(552, 24, 720, 742);
    QTest::newRow("one past the right") << QRect(553, 24, 720, 742) << one << QRect(552, 24, 720, 742);
    QTest::newRow("one past the bottom") << QRect(552, 25, 720, 742) << one << QRect(552, 24, 720, 742);
    // Saved at a larger font: more than the screen holds, partly off it.
    QTest::newRow("larger than the screen") << QRect(300, 200, 1400, 900) << one << QRect(0, 24, 1272, 742);
    QTest::newRow("above the panel") << QRect(-50, 0, 720, 460) << one << QRect(0, 24, 720, 460);
    QTest::newRow("on the second screen") << QRect(1500, 100, 720, 460) << two << QRect(1500, 100, 720, 460);
    QTest::newRow("mostly on the second") << QRect(1000, 100, 720, 460) << two << QRect(1280, 100, 720, 460);
    QTest::newRow("a screen that is gone") << QRect(3500, 1200, 720, 460) << one << QRect(552, 306, 720, 460);
}

void TestWindowPlacement::placeOnScreen()
{
    QFETCH(QRect, saved);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, placed);
    QCOMPARE(PlaceOnScreen(saved, QMargins(4, 30, 4, 4), screens), placed);
}

QTEST_APPLESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
