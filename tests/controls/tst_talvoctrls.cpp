/*
 * Checks the bevel widget TTalvoBevel by its painted pixels and its margins object by the values
 * it stores. A row of the shape table gives a shape, a style, a size, margins and a list of
 * probes; the test applies them to a fresh bevel, renders it onto a transparent image and looks at
 * the pixel under each probe. Two distinct opaque palette colours tell shadow from highlight, and
 * alpha 0 tells that neither was drawn. Two further tests cover a spacer inside a layout and what
 * the margin setters do with negative values.
 */
#include "TalvoCtrls.h"

#include <QHBoxLayout>
#include <QImage>
#include <QtTest>

namespace {

// Which colour a pixel must have: the bevel's shadow or highlight, or none
// when the bevel must leave it untouched.
enum Ink { Shadow, Highlight, Untouched };

struct Probe
{
    QPoint at;
    Ink ink;
};

// Both colours are opaque, so their rgba() can never equal a pixel left at alpha 0.
const QColor kShadow(0x80, 0x40, 0x00);
const QColor kHighlight(0x00, 0xE0, 0xF0);

QPalette distinctPalette()
{
    QPalette palette;
    // The probes count on the bevel taking its shadow from the Dark role and its highlight from
    // Light.
    palette.setColor(QPalette::Dark, kShadow);
    palette.setColor(QPalette::Light, kHighlight);
    return palette;
}

// Renders without the window background, so untouched pixels stay transparent.
QImage render(QWidget &widget)
{
    // The format needs an alpha channel, or the test for untouched pixels would have nothing to
    // read.
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

QString describe(const QImage &image, const Probe &probe)
{
    return QStringLiteral("pixel (%1, %2) is %3")
        .arg(probe.at.x())
        .arg(probe.at.y())
        .arg(QColor::fromRgba(image.pixel(probe.at)).name(QColor::HexArgb));
}

using MarginSetter = void (TTalvoBevelMargins::*)(int);
using MarginGetter = int (TTalvoBevelMargins::*)() const;

} // namespace

// Data columns pass through QVariant, which needs these types declared; QList<Probe> is covered
// once Probe is.
Q_DECLARE_METATYPE(Probe)
Q_DECLARE_METATYPE(MarginSetter)
Q_DECLARE_METATYPE(MarginGetter)
Q_DECLARE_METATYPE(TBevelShape)
Q_DECLARE_METATYPE(TBevelStyle)

class TestTalvoCtrls : public QObject
{
    Q_OBJECT

private slots:
    void shapes_data();
    void shapes();
    void spacerOnlyTakesSpace();
    void negativeMarginStoredAsZero_data();
    void negativeMarginStoredAsZero();
};

void TestTalvoCtrls::shapes_data()
{
    QTest::addColumn<TBevelShape>("shape");
    QTest::addColumn<TBevelStyle>("style");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<QList<Probe>>("probes");

    // The corners settle which side wins: (0, 9) goes to the left side rather than the bottom, and
    // (19, 0) to the right side rather than the top.
    QTest::newRow("box, lowered") << bsBox << bsLowered << QSize(20, 10) << QMargins()
                                  << QList<Probe>{{{0, 5}, Shadow},     {{5, 0}, Shadow},
                                                  {{0, 9}, Shadow},     {{19, 0}, Highlight},
                                                  {{19, 5}, Highlight}, {{5, 9}, Highlight},
                                                  {{5, 5}, Untouched}};
    // Margins of 2 in 20 by 10 leave columns 2 to 17 and rows 2 to 7, so columns 1 and 18 and row
    // 8 stay clear.
    QTest::newRow("box, raised, inset by 2")
        << bsBox << bsRaised << QSize(20, 10) << QMargins(2, 2, 2, 2)
        << QList<Probe>{{{1, 5}, Untouched}, {{2, 5}, Highlight}, {{5, 2}, Highlight},
                        {{17, 5}, Shadow},   {{5, 7}, Shadow},    {{18, 5}, Untouched},
                        {{5, 8}, Untouched}};
    // Etched: the inner rectangle in the highlight, the outer one in the shadow.
    QTest::newRow("frame, lowered")
        << bsFrame << bsLowered << QSize(20, 10) << QMargins()
        << QList<Probe>{{{0, 5}, Shadow},    {{1, 5}, Highlight}, {{5, 0}, Shadow},
                        {{5, 1}, Highlight}, {{18, 5}, Shadow},   {{19, 5}, Highlight},
                        {{5, 8}, Shadow},    {{5, 9}, Highlight}, {{5, 5}, Untouched}};
    QTest::newRow("frame, raised")
        << bsFrame << bsRaised << QSize(20, 10) << QMargins()
        << QList<Probe>{{{0, 5}, Highlight}, {{1, 5}, Shadow}, {{19, 5}, Shadow}};
    // The line covers columns 10 to 100 - 10 - 1 = 89. The top margin of 3 puts its shadow in row
    // 3 and its highlight in row 4.
    QTest::newRow("top line, 100 wide, left and right 10")
        << bsTopLine << bsLowered << QSize(100, 10) << QMargins(10, 3, 10, 0)
        << QList<Probe>{{{9, 3}, Untouched},  {{10, 3}, Shadow},     {{89, 3}, Shadow},
                        {{90, 3}, Untouched}, {{10, 4}, Highlight},  {{89, 4}, Highlight},
                        {{50, 2}, Untouched}, {{50, 5}, Untouched}};
    // The bottom margin counts up from the lower edge: 10 - 2 = 8, so the pair fills rows 6 and 7.
    QTest::newRow("bottom line, raised")
        << bsBottomLine << bsRaised << QSize(30, 10) << QMargins(0, 0, 0, 2)
        << QList<Probe>{{{0, 6}, Highlight}, {{29, 6}, Highlight}, {{0, 7}, Shadow},
                        {{15, 8}, Untouched}, {{15, 5}, Untouched}};
    // Here the top and bottom margins shorten the line, to rows 4 to 30 - 4 - 1 = 25.
    QTest::newRow("left line")
        << bsLeftLine << bsLowered << QSize(10, 30) << QMargins(1, 4, 0, 4)
        << QList<Probe>{{{1, 4}, Shadow},     {{1, 25}, Shadow},    {{2, 10}, Highlight},
                        {{1, 3}, Untouched},  {{1, 26}, Untouched}, {{0, 10}, Untouched}};
    // 10 - 3 = 7 is the first clear column, so the pair stands in columns 5 and 6.
    QTest::newRow("right line")
        << bsRightLine << bsLowered << QSize(10, 30) << QMargins(0, 0, 3, 0)
        << QList<Probe>{{{5, 0}, Shadow}, {{6, 29}, Highlight}, {{7, 10}, Untouched}};
    QTest::newRow("spacer") << bsSpacer << bsLowered << QSize(20, 10) << QMargins()
                            << QList<Probe>{{{0, 0}, Untouched}, {{0, 5}, Untouched},
                                            {{19, 9}, Untouched}};
}

void TestTalvoCtrls::shapes()
{
    QFETCH(TBevelShape, shape);
    QFETCH(TBevelStyle, style);
    QFETCH(QSize, size);
    QFETCH(QMargins, margins);
    QFETCH(QList<Probe>, probes);

    TTalvoBevel bevel;
    bevel.setPalette(distinctPalette());
    bevel.resize(size);
    bevel.setShape(shape);
    bevel.setStyle(style);
    bevel.Margins()->setLeft(margins.left());
    bevel.Margins()->setTop(margins.top());
    bevel.Margins()->setRight(margins.right());
    bevel.Margins()->setBottom(margins.bottom());

    const QImage image = render(bevel);
    for (const Probe &probe : probes) {
        const QRgb pixel = image.pixel(probe.at);
        switch (probe.ink) {
        case Shadow:
            QVERIFY2(pixel == kShadow.rgba(), qPrintable(describe(image, probe)));
            break;
        case Highlight:
            QVERIFY2(pixel == kHighlight.rgba(), qPrintable(describe(image, probe)));
            break;
        case Untouched:
            QVERIFY2(qAlpha(pixel) == 0, qPrintable(describe(image, probe)));
            break;
        }
    }
}

void TestTalvoCtrls::spacerOnlyTakesSpace()
{
    QWidget panel;
    auto *layout = new QHBoxLayout(&panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *spacer = new TTalvoBevel;
    spacer->setShape(bsSpacer);
    spacer->setFixedWidth(6);
    auto *content = new QWidget;
    // Adding the widgets to the panel's layout makes the panel their parent, and so their owner.
    layout->addWidget(spacer);
    layout->addWidget(content);
    panel.resize(100, 40);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    QCOMPARE(content->x(), 6);
    const QImage image = render(*spacer);
    // The width is the fixed 6; the layout stretches the height to the panel's 40.
    QCOMPARE(image.size(), QSize(6, 40));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(qAlpha(image.pixel(x, y)), 0);
}

void TestTalvoCtrls::negativeMarginStoredAsZero_data()
{
    QTest::addColumn<MarginSetter>("set");
    QTest::addColumn<MarginGetter>("get");
    // Pointers to the setter and getter let one test body serve all four sides.
    QTest::newRow("Bottom") << &TTalvoBevelMargins::setBottom << &TTalvoBevelMargins::Bottom;
    QTest::newRow("Left") << &TTalvoBevelMargins::setLeft << &TTalvoBevelMargins::Left;
    QTest::newRow("Right") << &TTalvoBevelMargins::setRight << &TTalvoBevelMargins::Right;
    QTest::newRow("Top") << &TTalvoBevelMargins::setTop << &TTalvoBevelMargins::Top;
}

void TestTalvoCtrls::negativeMarginStoredAsZero()
{
    QFETCH(MarginSetter, set);
    QFETCH(MarginGetter, get);

    TTalvoBevel bevel;
    TTalvoBevelMargins *margins = bevel.Margins();
    // The test stores 4 first, so the later zero must come from the negative call and not from a
    // value that was there before.
    QSignalSpy changed(margins, &TTalvoBevelMargins::changed);
    (margins->*set)(4);
    QCOMPARE((margins->*get)(), 4);
    (margins->*set)(-3);
    QCOMPARE((margins->*get)(), 0);
    // Storing -3 as 0 still changes the margin from 4, so it is announced as well.
    QCOMPARE(changed.count(), 2);
}

QTEST_MAIN(TestTalvoCtrls)
#include "tst_talvoctrls.moc"
