// The check box with a wrapping caption, offscreen: the caption's second line is drawn and
// answers clicks, and the accelerator toggles it.

#include "CheckBox95.h"

#include <QImage>
#include <QTest>

class TestCheckBox95 : public QObject {
    Q_OBJECT

private slots:
    void wrapsAndAnswersOnEveryLine();
    void acceleratorToggles();

private:
    static bool hasInk(const QImage& image, const QRect& area, QRgb background);
};

bool TestCheckBox95::hasInk(const QImage& image, const QRect& area, QRgb background)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != background)
                return true;
    return false;
}

void TestCheckBox95::wrapsAndAnswersOnEveryLine()
{
    QWidget window;
    window.resize(200, 60);
    QFont font = window.font();
    font.setPixelSize(11);
    window.setFont(font);
    TCheckBox95 box(QStringLiteral("&Restore associations after each program starts, every time"), &window);
    box.setGeometry(0, 0, 160, 34);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QImage image = box.grab().toImage();
    const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
    const int lineHeight = box.fontMetrics().height();
    QVERIFY2(hasInk(image, QRect(40, lineHeight + 1, 100, lineHeight - 2), background), "the second line is not drawn");

    // A click on the second line, well right of the box, toggles it; so does one on the box.
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(120, lineHeight + lineHeight / 2));
    QVERIFY(box.isChecked());
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 6));
    QVERIFY(!box.isChecked());
}

void TestCheckBox95::acceleratorToggles()
{
    QWidget window;
    TCheckBox95 box(QStringLiteral("&Restore associations"), &window);
    box.setGeometry(0, 0, 160, 34);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_R, Qt::AltModifier);
    QTRY_VERIFY(box.isChecked());     // a button's accelerator clicks it with a short animation
}

QTEST_MAIN(TestCheckBox95)
#include "tst_checkbox95.moc"
