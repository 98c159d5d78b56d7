/*
 * Drives the tab strip TTalvoTabSet and its scroller as real widgets and checks grabbed pixels,
 * tab spans, indexes and callbacks. Most tests get a shown tab set with a fixed font and
 * unmistakable colours from makeTabSet, change it, and call render before they read the layout,
 * because painting is what lays out the tabs. Pixel positions are then worked out from TabSpans
 * and not written down, since caption widths depend on the font. Where a test is about selection,
 * a Recorder attached after the set-up notes which tabs were asked for and how many clicks were
 * announced.
 */
#include "TalvoTabs.h"

#include <QImage>
#include <QMouseEvent>
#include <QShortcutEvent>
#include <QtTest>

#include <functional>

namespace {

// Distinct colours for every option, so a pixel tells which step drew it.
const QColor kBackground(0x30, 0x30, 0x30);
const QColor kLight(0x00, 0xC0, 0x00);
const QColor kHighlight(0xFF, 0xFF, 0xFF);
const QColor kShadow(0x80, 0x00, 0x80);
const QColor kDark(0x00, 0x00, 0x00);
const QColor kSeparator(0xFF, 0x00, 0x00);
const QColor kUnselectedText(0xFF, 0xFF, 0x00);
const QColor kFace(0xC0, 0xC0, 0xC0);
const QColor kText(0x00, 0x00, 0xFF);
const QColor kWindow(0x12, 0x34, 0x56);

QPalette testPalette()
{
    // Neither role is among the options that useDistinctColours sets: WindowText draws the
    // selected caption, and Window shows in the bvSpace border.
    QPalette palette;
    palette.setColor(QPalette::WindowText, kText);
    palette.setColor(QPalette::Window, kWindow);
    return palette;
}

void useDistinctColours(TTalvoTabSet &tabs)
{
    // These explicit colours take the place of the ones derived from the palette, so tests of
    // palette handling must not call this helper.
    TTalvoTabSetOptions *o = tabs.Options();
    o->setBackgroundColor(kBackground);
    o->setLightColor(kLight);
    o->setHighlightColor(kHighlight);
    o->setShadowColor(kShadow);
    o->setDarkShadowColor(kDark);
    o->setSeparatorColor(kSeparator);
    o->setUnSelectedColor(kUnselectedText);
    o->setFaceColor(kFace);
}

QFont testFont()
{
    QFont font;
    // A size in pixels keeps the strip height the same at any screen resolution. Without
    // antialiasing the glyphs hold the pure text colour, which hasPixelOf compares exactly.
    font.setPixelSize(12);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

// A tab set of the given captions with a fixed 12-pixel font, so the strip is
// 3 + 3 + 12 + 3 = 21 pixels high.
std::unique_ptr<TTalvoTabSet> makeTabSet(const QStringList &captions, int width = 300,
                                         int height = 21)
{
    auto tabs = std::make_unique<TTalvoTabSet>();
    tabs->setFont(testFont());
    tabs->setPalette(testPalette());
    useDistinctColours(*tabs);
    tabs->resize(width, height);
    // Filling the list selects the first enabled tab. That happens before a caller can attach a
    // Recorder, so it never shows up in the recorded calls.
    tabs->setTabs(captions);
    // Shown, so that painting does not deliver the pending resize again each time.
    tabs->show();
    // QVERIFY returns without a value and so cannot be used in a function that returns one; a
    // warning has to do.
    if (!QTest::qWaitForWindowExposed(tabs.get()))
        qWarning("tab set not exposed");
    return tabs;
}

// Paints like the screen does: the first paint lays out the tabs and places
// the scroller, which the second one then shows.
QImage render(QWidget &widget)
{
    widget.grab();
    return widget.grab().toImage();
}

QStringList numbered(int count)
{
    // Counting starts at 0, so captions and tab indexes agree: numbered(10) ends with "Tab 9" at
    // index 9.
    QStringList captions;
    for (int i = 0; i < count; ++i)
        captions << QStringLiteral("Tab %1").arg(i);
    return captions;
}

// The bounds are inclusive, as QRect's right() and bottom() name the last column and row. The area
// must lie inside the image; an empty area gives false.
bool hasPixelOf(const QImage &image, const QRect &area, const QColor &color)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == color.rgb())
                return true;
    return false;
}

// Gives the colour as "#rrggbb" without alpha, so a failed QCOMPARE prints both colours in
// readable form.
QString colourAt(const QImage &image, QPoint at)
{
    return QColor(image.pixel(at)).name();
}

// The numbers from which selectedTab works out its probes: S and W are the start and width of the
// tab's span, E is the row of the edge line of hanging tabs, H the strip height and B the last row
// of the image. The data rows are built before a tab set exists, so they hold functions of these
// numbers instead of fixed points.
struct Geometry
{
    int S, W, E, H, B;
};

struct Probe
{
    QPoint at;
    QColor color;
};

using ProbeList = std::function<QList<Probe>(const Geometry &)>;

// Records what a tab set asks and announces.
struct Recorder
{
    QList<int> asked;
    QList<int> refused;
    int clicks = 0;

    // The callbacks hold a pointer to this recorder, so it must stay in place as long as the tab
    // set may call them. `refused` is looked up at each call and may be filled before or after
    // attaching.
    void attach(TTalvoTabSet &tabs)
    {
        tabs.OnChange = [this](QObject *, int newTab, bool &allow) {
            // A refused tab is noted too, so `asked` shows the whole search for a tab and not just
            // its result.
            asked << newTab;
            allow = !refused.contains(newTab);
        };
        tabs.OnClick = [this](QObject *) { ++clicks; };
    }
};

void moveMouse(QWidget &widget, QPoint at)
{
    // Sent straight to the widget with no button held, so the result does not depend on where the
    // real pointer is.
    QMouseEvent move(QEvent::MouseMove, at, widget.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&widget, &move);
}

} // namespace

// Needed for the types to serve as data columns.
Q_DECLARE_METATYPE(ProbeList)
Q_DECLARE_METATYPE(TTalvoTabSetOrientation)
Q_DECLARE_METATYPE(TTalvoTabSetFlatStyle)
Q_DECLARE_METATYPE(TBevelCut)

class TestTalvoTabs : public QObject
{
    Q_OBJECT

private slots:
    void coloursFollowThePalette();
    void darkPaletteReads();
    void separators_data();
    void separators();
    void selectedTab_data();
    void selectedTab();
    void border_data();
    void border();
    void boldSelectionNeverMovesTabs_data();
    void boldSelectionNeverMovesTabs();
    void ownerDrawSizes();
    void imagesWidenEveryTab();

    void setTabsSelectsFirstEnabled();
    void outOfBounds_data();
    void outOfBounds();
    void disabledTabs_data();
    void disabledTabs();
    void disabledTabIsHidden();
    void veto_data();
    void veto();
    void tabList_data();
    void tabList();

    void scrollerAppearsWithItsRange();
    void scrollerButtons_data();
    void scrollerButtons();
    void scrollChangeTabSelects();
    void selectedTabIsScrolledIntoView();
    void wideningShowsAllTabsAgain();

    void mouseTolerance_data();
    void mouseTolerance();
    void tabHints();
    void accelerator();
};

// ---------------------------------------------------------------------------
// Drawing

void TestTalvoTabs::coloursFollowThePalette()
{
    // Built without makeTabSet, whose explicit colours would hide those of the palette.
    TTalvoTabSet tabs;
    tabs.setFont(testFont());
    tabs.resize(300, 21);
    tabs.setTabs({"One", "Two", "Three"});
    QPalette palette;
    palette.setColor(QPalette::Dark, QColor(0x11, 0x11, 0x11));     // background
    palette.setColor(QPalette::Button, QColor(0x22, 0x22, 0x22));   // face, separators
    palette.setColor(QPalette::Shadow, QColor(0x33, 0x33, 0x33));   // edge line
    palette.setColor(QPalette::Light, QColor(0x44, 0x44, 0x44));    // highlight
    palette.setColor(QPalette::Midlight, QColor(0x55, 0x55, 0x55)); // light
    tabs.setPalette(palette);

    QImage image = render(tabs);
    const auto spans = tabs.TabSpans();
    // Column 295 lies to the right of the three captions, where just the strip is drawn: row 0 is
    // the edge band, row 1 the edge line and row 10 the background.
    QCOMPARE(colourAt(image, {295, 10}), QString("#111111"));
    QCOMPARE(colourAt(image, {295, 0}), QString("#222222"));
    QCOMPARE(colourAt(image, {295, 1}), QString("#333333"));
    // Tab 0 is selected, so its left line stands 4 pixels before its text. The separator is read
    // between tabs 1 and 2, because one beside the selected tab would be left out.
    QCOMPARE(colourAt(image, {spans[0].start - 4, 5}), QString("#444444"));
    QCOMPARE(colourAt(image, {spans[1].start + spans[1].width + 5, 8}), QString("#222222"));

    tabs.Options()->setFlatStyle(fsNoFlat);
    image = render(tabs);
    // One column inside the left line; fsNoFlat draws a light line there, where fsMiddleFlat shows
    // the face.
    QCOMPARE(colourAt(image, {spans[0].start - 3, 5}), QString("#555555"));

    // A second palette shows that the colours keep following and are not fixed by the first one.
    palette.setColor(QPalette::Dark, QColor(0x66, 0x66, 0x66));
    tabs.setPalette(palette);
    image = render(tabs);
    QCOMPARE(colourAt(image, {295, 10}), QString("#666666"));
}

void TestTalvoTabs::darkPaletteReads()
{
    // A dark style sheet's palette: window, text and button dark, the bevel colours left as
    // a light palette has them.
    TTalvoTabSet tabs;
    tabs.setFont(testFont());
    tabs.resize(300, 21);
    tabs.setTabs({ "One", "Two", "Three" });
    QPalette palette;
    const QColor window(0x2d, 0x2d, 0x30);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::WindowText, QColor(0xe0, 0xe0, 0xe0));
    // This Dark is lighter than the window, so a strip painted in it unchanged would fail the
    // first check below.
    palette.setColor(QPalette::Dark, QColor(0xa0, 0xa0, 0xa0));
    palette.setColor(QPalette::Light, Qt::white);
    tabs.setPalette(palette);

    const QImage image = render(tabs);
    // The strip lies darker than the window, as it does under a light palette.
    const QColor strip = image.pixel(295, 10);
    QVERIFY2(strip.lightness() < window.lightness(), qPrintable(strip.name()));
    // Each caption, the selected one on its face and the others on the strip, stands out.
    const auto spans = tabs.TabSpans();
    for (int i = 0; i < spans.size(); ++i) {
        // The ground is read just right of the caption, in a column free of text and lines: the
        // selected tab's inner line starts 3 pixels past the text, and a separator stands 5 past
        // it.
        const QColor ground = image.pixel(spans[i].start + spans[i].width + (i == 0 ? 2 : 1), 10);
        int contrast = 0;
        // Takes the strongest difference in the caption's area, as most pixels there are ground
        // and not glyph. Rows 3 to 17 enclose the 12 text rows, which start at row 4.
        for (int x = spans[i].start; x < spans[i].start + spans[i].width; ++x)
            for (int y = 3; y < 18; ++y)
                contrast = std::max(contrast, std::abs(QColor(image.pixel(x, y)).lightness() - ground.lightness()));
        // QColor's lightness runs from 0 to 255, so a caption must differ from its ground by
        // nearly half the range.
        QVERIFY2(contrast > 120, qPrintable(QStringLiteral("tab %1: %2").arg(i).arg(contrast)));
    }
}

void TestTalvoTabs::separators_data()
{
    QTest::addColumn<bool>("separatorOnSide");
    QTest::addColumn<int>("selected");
    // Just the outer separators are listed; the test derives those between the tabs from
    // `selected`.
    QTest::addColumn<bool>("beforeFirst");
    QTest::addColumn<bool>("afterLast");

    QTest::newRow("on the sides, middle selected") << true << 1 << true << true;
    QTest::newRow("not on the sides, middle selected") << false << 1 << false << false;
    // The selected tab drops the separators on both of its sides, and this holds at the ends of
    // the strip too, whatever separatorOnSide says.
    QTest::newRow("on the sides, first selected") << true << 0 << false << true;
    QTest::newRow("on the sides, last selected") << true << 2 << true << false;
    QTest::newRow("not on the sides, first selected") << false << 0 << false << false;
}

void TestTalvoTabs::separators()
{
    QFETCH(bool, separatorOnSide);
    QFETCH(int, selected);
    QFETCH(bool, beforeFirst);
    QFETCH(bool, afterLast);

    auto tabs = makeTabSet({"One", "Two", "Three"});
    tabs->Options()->setSeparatorOnSide(separatorOnSide);
    tabs->setTabIndex(selected);
    const QImage image = render(*tabs);

    // With tabs scrolled out to the left, a separator would stand before the first visible one
    // regardless of the option, so the test makes sure that all three are on show.
    QVERIFY(tabs->Scroller()->isHidden());
    const auto spans = tabs->TabSpans();
    QCOMPARE(spans.size(), 3);
    const int middle = 10;
    auto separatorAt = [&](int x) { return image.pixel(x, middle) == kSeparator.rgb(); };

    // The outer separators stand 5 pixels away from the text on either side.
    QCOMPARE(separatorAt(spans[0].start - 5), beforeFirst);
    QCOMPARE(separatorAt(spans[2].start + spans[2].width + 5), afterLast);
    for (int j = 0; j < 2; ++j) {
        // With tab 1 selected both gaps touch it and stay empty; with tab 0 selected the gap
        // between tabs 1 and 2 keeps its separator.
        const bool besideSelected = j == selected || j + 1 == selected;
        QCOMPARE(separatorAt(spans[j].start + spans[j].width + 5), !besideSelected);
    }
    // The separator runs from E + 3 to E + H - 3.
    const int x = spans[2].start - 4;
    // With three tabs, the gap before the last one has a separator just when tab 0 is selected.
    // The lower end is exclusive: with E = 1 and H = 21 the line fills rows 4 to 18, and 19 is
    // already clear. The column is the same as 5 past the text of tab 1, because the gap is 9
    // wide.
    if (selected == 0) {
        QVERIFY(image.pixel(x, 3) != kSeparator.rgb());
        QVERIFY(image.pixel(x, 4) == kSeparator.rgb());
        QVERIFY(image.pixel(x, 18) == kSeparator.rgb());
        QVERIFY(image.pixel(x, 19) != kSeparator.rgb());
    }
}

void TestTalvoTabs::selectedTab_data()
{
    QTest::addColumn<TTalvoTabSetOrientation>("orientation");
    QTest::addColumn<TTalvoTabSetFlatStyle>("flatStyle");
    QTest::addColumn<bool>("rounded");
    QTest::addColumn<ProbeList>("probes");

    // Hanging tabs grow down from E, so with E = 1 and H = 21 they fill rows 1 to 21; E + H - 1 is
    // the far line and E + H - 2 the line inside it. The side lines stand 4 pixels outside the
    // text. Rounding leaves out both far corner pixels, so the far line starts at S - 3 and the
    // right line ends one row early.
    QTest::newRow("hanging, middle flat, rounded")
        << toBottom << fsMiddleFlat << true << ProbeList([](const Geometry &g) {
               return QList<Probe>{
                   {{g.S, g.E}, kFace},                      // merges with the edge band
                   {{g.S - 4, g.E + 2}, kHighlight},         // left line
                   {{g.S - 4, g.E + g.H - 1}, kBackground},  // rounded corner left out
                   {{g.S - 3, g.E + g.H - 1}, kDark},        // far line
                   {{g.S + 2, g.E + g.H - 2}, kShadow},      // inner far line
                   {{g.S - 3, g.E + 2}, kFace},              // no light line
                   {{g.S + g.W + 4, g.E + 2}, kDark},        // right line
                   {{g.S + g.W + 4, g.E + g.H - 2}, kDark},  // right line ...
                   {{g.S + g.W + 4, g.E + g.H - 1}, kBackground} // ... stops short
               };
           });
    // Square corners let the far line start at S - 4 and the right line run into the last row. Not
    // being flat adds the inner lines at the sides and a second line across the full width in row
    // 0, above the edge line.
    QTest::newRow("hanging, no flat, square")
        << toBottom << fsNoFlat << false << ProbeList([](const Geometry &g) {
               return QList<Probe>{
                   {{1, g.E - 1}, kShadow},                  // second full-width line
                   {{1, g.E}, kDark},                        // edge line
                   {{g.S - 4, g.E - 1}, kHighlight},         // left line from the top
                   {{g.S - 3, g.E + 2}, kLight},             // inner light line
                   {{g.S + g.W + 3, g.E + 2}, kShadow},      // inner shadow line
                   {{g.S - 4, g.E + g.H - 1}, kDark},        // square corner
                   {{g.S + g.W + 4, g.E + g.H - 1}, kDark},  // right line reaches the end
                   {{g.S + 2, g.E + g.H - 2}, kShadow},      // inner far line
               };
           });
    // Full flat drops the inner lines: the face reaches right up to the far line, and row 0 is
    // plain face.
    QTest::newRow("hanging, full flat, rounded")
        << toBottom << fsFullFlat << true << ProbeList([](const Geometry &g) {
               return QList<Probe>{
                   {{1, 0}, kFace},                          // no second line
                   {{g.S + 2, g.E + g.H - 2}, kFace},        // no inner far line
                   {{g.S + 2, g.E + g.H - 1}, kDark},        // far line
                   {{g.S - 4, g.E + 2}, kHighlight},
               };
           });
    // Standing tabs grow up from the last row: with B = 25 and H = 21 they fill rows 5 to 25, so B
    // + 1 - H is the far line and B + 2 - H the one inside it. The far side is now the upper one
    // and therefore takes the highlight and light colours, where hanging tabs have dark and
    // shadow.
    QTest::newRow("standing, middle flat, rounded")
        << toTop << fsMiddleFlat << true << ProbeList([](const Geometry &g) {
               return QList<Probe>{
                   {{1, g.B}, kHighlight},                   // edge line
                   {{1, g.B - 1}, kBackground},
                   {{g.S, g.B}, kFace},                      // the tab covers the edge line
                   {{g.S - 4, g.B + 1 - g.H}, kFace},        // rounded: no line in the corner
                   {{g.S - 4, g.B}, kHighlight},             // left line
                   {{g.S + 2, g.B + 1 - g.H}, kHighlight},   // far line
                   {{g.S + 2, g.B + 2 - g.H}, kLight},       // inner far line
                   {{g.S + g.W + 4, g.B - 1}, kDark},        // right line
                   {{g.S + g.W + 4, g.B + 1 - g.H}, kBackground}, // rounded corner left out
               };
           });
    // The inner side lines reach the last row, since the tab is open towards the edge line there.
    QTest::newRow("standing, no flat, square")
        << toTop << fsNoFlat << false << ProbeList([](const Geometry &g) {
               return QList<Probe>{
                   {{g.S - 4, g.B + 1 - g.H}, kHighlight},   // square corner
                   {{g.S - 3, g.B}, kLight},                 // inner light line
                   {{g.S + g.W + 3, g.B}, kShadow},          // inner shadow line
                   {{g.S + g.W + 4, g.B + 1 - g.H}, kDark},  // right line from the top
               };
           });
}

void TestTalvoTabs::selectedTab()
{
    QFETCH(TTalvoTabSetOrientation, orientation);
    QFETCH(TTalvoTabSetFlatStyle, flatStyle);
    QFETCH(bool, rounded);
    QFETCH(ProbeList, probes);

    // Taller than the strip, so both orientations leave room on the far side.
    auto tabs = makeTabSet({"One", "Two", "Three"}, 300, 26);
    tabs->setOrientation(orientation);
    tabs->Options()->setFlatStyle(flatStyle);
    tabs->Options()->setRoundedCorners(rounded);
    // The middle tab has a neighbour on either side, so lines drawn too far out would meet the
    // space between tabs.
    tabs->setTabIndex(1);
    const QImage image = render(*tabs);

    const auto span = tabs->TabSpans().at(1);
    // E is 1 because row 0 belongs to the band above the edge line; B is 26 - 1 = 25.
    const Geometry g{span.start, span.width, 1, tabs->StripHeight(), image.height() - 1};
    // The text rectangles below assume this height, 3 + 3 + 12 + 3.
    QCOMPARE(g.H, 21);
    for (const Probe &probe : probes(g))
        QVERIFY2(image.pixel(probe.at) == probe.color.rgb(),
                 qPrintable(QStringLiteral("(%1, %2) is %3, expected %4")
                                .arg(probe.at.x())
                                .arg(probe.at.y())
                                .arg(colourAt(image, probe.at), probe.color.name())));

    // The selected caption is in the font's colour, the others in their own.
    const int textTop = orientation == toBottom ? g.E + 3 : g.B + 1 - g.H + 3;
    // The 12 text rows start 3 below the tab's upper end: at 1 + 3 = 4 for hanging tabs and at 25
    // + 1 - 21 + 3 = 8 for standing ones.
    const QRect selectedText(g.S, textTop, g.W, 12);
    const auto other = tabs->TabSpans().at(0);
    const QRect otherText(other.start, textTop, other.width, 12);
    QVERIFY(hasPixelOf(image, selectedText, kText));
    // Both colours are looked for in both captions, so a caption drawn twice in different colours
    // fails as well.
    QVERIFY(!hasPixelOf(image, selectedText, kUnselectedText));
    QVERIFY(hasPixelOf(image, otherText, kUnselectedText));
    QVERIFY(!hasPixelOf(image, otherText, kText));
}

void TestTalvoTabs::border_data()
{
    QTest::addColumn<TBevelCut>("border");
    QTest::addColumn<TTalvoTabSetOrientation>("orientation");
    QTest::addColumn<QColor>("left");
    QTest::addColumn<QColor>("right");
    QTest::addColumn<QColor>("farEdge");

    QTest::newRow("none") << bvNone << toBottom << kBackground << kBackground << kBackground;
    // A lowered border is dark at the left and top and highlighted at the right and bottom; a
    // raised one is the reverse. The far row is the bottom for hanging tabs and the top for
    // standing ones, which is why the lowered rows end in different colours.
    QTest::newRow("lowered, hanging") << bvLowered << toBottom << kDark << kHighlight
                                      << kHighlight;
    QTest::newRow("raised, hanging") << bvRaised << toBottom << kHighlight << kDark << kDark;
    QTest::newRow("lowered, standing") << bvLowered << toTop << kDark << kHighlight << kDark;
    // This style draws no line: the right column and the bottom row show the window colour, while
    // the left column keeps the strip's background.
    QTest::newRow("space") << bvSpace << toBottom << kBackground << kWindow << kWindow;
}

// `farEdge` is the row opposite the edge band: the bottom row for hanging tabs,
// the top row for standing ones.
void TestTalvoTabs::border()
{
    QFETCH(TBevelCut, border);
    QFETCH(TTalvoTabSetOrientation, orientation);
    QFETCH(QColor, left);
    QFETCH(QColor, right);
    QFETCH(QColor, farEdge);

    auto tabs = makeTabSet({"One"}, 200, 30);
    tabs->setOrientation(orientation);
    tabs->Options()->setBorderStyle(border);
    const QImage image = render(*tabs);

    const int middle = 15;
    const int farRow = orientation == toBottom ? 29 : 0;
    // Columns 0 and 199 are the outermost of the 200, and column 150 lies well to the right of the
    // one short caption, so the tab itself covers none of the three points.
    QCOMPARE(colourAt(image, {0, middle}), left.name());
    QCOMPARE(colourAt(image, {199, middle}), right.name());
    QCOMPARE(colourAt(image, {150, farRow}), farEdge.name());
}

void TestTalvoTabs::boldSelectionNeverMovesTabs_data()
{
    QTest::addColumn<bool>("bold");
    QTest::newRow("bold selection") << true;
    QTest::newRow("plain selection") << false;
}

void TestTalvoTabs::boldSelectionNeverMovesTabs()
{
    QFETCH(bool, bold);
    const QStringList captions = {"Wide caption", "Mid", "Ww"};
    auto tabs = makeTabSet(captions, 400);
    tabs->Options()->setBoldSelectedTab(bold);

    QFont measured = testFont();
    // With bold selection on, the widths of all the tabs are measured in bold, selected or not. A
    // caption that turns bold then already has its room.
    measured.setBold(bold);
    const QFontMetrics metrics(measured);
    render(*tabs);
    const auto layout = tabs->TabSpans();
    for (int i = 0; i < captions.size(); ++i)
        QCOMPARE(layout[i].width, metrics.horizontalAdvance(captions[i]) + 2);

    // Tab 0 is selected at the start, so each step is a real change and the last one returns to
    // where the layout was taken.
    for (int i : {1, 2, 0}) {
        tabs->setTabIndex(i);
        render(*tabs);
        QCOMPARE(tabs->TabSpans(), layout);
    }
}

void TestTalvoTabs::ownerDrawSizes()
{
    auto tabs = makeTabSet({"A", "Bb", "Ccc"}, 300, 40);
    QList<int> measured;
    tabs->OnMeasureTab = [&](QObject *, int index, int &width) {
        measured << index;
        // The handler's width is used as it is, without the 2 pixels that captions get: tab 0
        // becomes 40 wide and tab 1, after a gap of 9, starts 49 further on.
        width = 40 + index;
    };
    tabs->setStyle(tsOwnerDraw);
    // With owner drawing the strip takes this height instead of the one worked out from the font.
    // The tabs then fill rows 1 to 30 of the 40.
    tabs->setTabHeight(30);
    tabs->setTabIndex(1);
    const QImage image = render(*tabs);

    QCOMPARE(tabs->StripHeight(), 30);
    const auto spans = tabs->TabSpans();
    QCOMPARE(spans[0].width, 40);
    QCOMPARE(spans[1].width, 41);
    QCOMPARE(spans[1].start, spans[0].start + 40 + 9);
    // The last tab is measured too, not just the ones compared above.
    QVERIFY(measured.contains(2));
    // The selected tab's far line lies at E + H - 1.
    QCOMPARE(image.pixel(spans[1].start + 5, 1 + 30 - 1), kDark.rgb());
    QCOMPARE(image.pixel(spans[1].start + 5, 1 + 30 - 2), kShadow.rgb());
}

void TestTalvoTabs::imagesWidenEveryTab()
{
    auto tabs = makeTabSet({"One", "Two", "Three"});
    TalvoImageList images(QSize(10, 10));
    QPixmap red(10, 10);
    red.fill(Qt::red);
    images.add(red);
    tabs->setImages(&images);
    // The indexes are given as text, one for each tab. Just the first names a picture in the list;
    // the other two tabs draw none.
    tabs->setIndexes({"0", "", "x"});
    tabs->setTabIndex(1);
    const QImage image = render(*tabs);

    const QFontMetrics plain(testFont());
    QFont boldFont = testFont();
    boldFont.setBold(true);
    const QFontMetrics bold(boldFont);
    const auto spans = tabs->TabSpans();
    for (int i = 0; i < 3; ++i) {
        // The room for a picture is 10 + 4 pixels on top of the bold caption and its 2, and tabs
        // without a picture get it as well.
        QCOMPARE(spans[i].width, bold.horizontalAdvance(tabs->Tabs().at(i)) + 2 + 10 + 4);
        const QRect area(spans[i].start, 0, spans[i].width, 21);
        QCOMPARE(hasPixelOf(image, area, Qt::red), i == 0);
    }
    // Image at (T.left + 1, T.top + 5).
    QCOMPARE(image.pixel(spans[0].start + 1, 1 + 5), QColor(Qt::red).rgb());
    QVERIFY(image.pixel(spans[0].start, 1 + 5) != QColor(Qt::red).rgb());

    tabs->setImages(nullptr);
    tabs->setImages(&images);
    {
        TalvoImageList dying(QSize(4, 4));
        // The list is destroyed at the end of this block while still assigned. The tab set does
        // not own its lists and must drop its pointer by itself.
        tabs->setHotImages(&dying);
    }
    QCOMPARE(tabs->HotImages(), nullptr);
}

// ---------------------------------------------------------------------------
// Selection

void TestTalvoTabs::setTabsSelectsFirstEnabled()
{
    TTalvoTabSet tabs;
    Recorder recorder;
    recorder.attach(tabs);
    // Set before the tabs, because setTabs makes the selection and must already know what to skip.
    // The case differs on purpose: "one" disables "One".
    tabs.setDisabledTabs({"one"});
    tabs.setTabs({"One", "Two"});
    QCOMPARE(tabs.TabIndex(), 1);
    // This selection goes through the usual callbacks, one question and one click. Emptying the
    // list falls back to -1 without a click.
    QCOMPARE(recorder.asked, QList<int>{1});
    QCOMPARE(recorder.clicks, 1);

    tabs.setTabs({});
    QCOMPARE(tabs.TabIndex(), -1);
    QCOMPARE(recorder.clicks, 1);
}

void TestTalvoTabs::outOfBounds_data()
{
    QTest::addColumn<int>("value");
    // Four tabs make -1 to 3 the valid range, so 4 and -2 are the nearest values outside it.
    QTest::newRow("past the last tab") << 4;
    QTest::newRow("far past") << 100;
    QTest::newRow("below -1") << -2;
}

void TestTalvoTabs::outOfBounds()
{
    QFETCH(int, value);
    auto tabs = makeTabSet({"A", "B", "C", "D"});
    tabs->setTabIndex(2);
    Recorder recorder;
    recorder.attach(*tabs);

    try {
        tabs->setTabIndex(value);
        // Reached if nothing was thrown. After an error the old index must still stand and no
        // handler may have been called.
        QFAIL("no error raised");
    } catch (const ETalvoTabSetError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), QString("Tab index out of bounds"));
    }
    QCOMPARE(tabs->TabIndex(), 2);
    QVERIFY(recorder.asked.isEmpty());
    QCOMPARE(recorder.clicks, 0);

    // Selecting the tab that is already selected asks nothing, while -1 is valid and clears the
    // selection.
    tabs->setTabIndex(2);
    QVERIFY(recorder.asked.isEmpty());
    tabs->setTabIndex(-1);
    QCOMPARE(tabs->TabIndex(), -1);
}

void TestTalvoTabs::disabledTabs_data()
{
    QTest::addColumn<QStringList>("disabled");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QList<int>>("asked");

    // `value` is the tab requested, and the search goes upwards from there. Here 2 is disabled
    // through its caption in the other case, so 3 is asked for and taken.
    QTest::newRow("next one, any case") << QStringList{"c"} << 2 << 3 << QList<int>{3};
    // The search goes past the end: 3 is disabled, so the next candidate is 0.
    QTest::newRow("wraps to the start") << QStringList{"D"} << 3 << 0 << QList<int>{0};
    QTest::newRow("skips several") << QStringList{"B", "C"} << 1 << 3 << QList<int>{3};
    // From 2 the search passes 3 and wraps to 0, which is the current tab, so nothing is asked and
    // nothing changes.
    QTest::newRow("no other enabled") << QStringList{"B", "C", "D"} << 2 << 0 << QList<int>{};
    // With all four disabled the search finds nothing and the selection stays where it was. The
    // test then compares with the index held before and ignores the 0 given here.
    QTest::newRow("none enabled") << QStringList{"A", "B", "C", "D"} << 1 << 0 << QList<int>{};
}

void TestTalvoTabs::disabledTabs()
{
    QFETCH(QStringList, disabled);
    QFETCH(int, value);
    QFETCH(int, selected);
    QFETCH(QList<int>, asked);

    auto tabs = makeTabSet({"A", "B", "C", "D"});
    // These rows start from tab 2, so that ending on 0 is a real change in the wrapping row, and
    // staying put differs from falling back to 0 in the last one.
    if (value == 3 || value == 1)
        tabs->setTabIndex(2);
    const int before = tabs->TabIndex();
    Recorder recorder;
    recorder.attach(*tabs);
    tabs->setDisabledTabs(disabled);
    tabs->setTabIndex(value);

    QCOMPARE(tabs->TabIndex(), disabled.size() == 4 ? before : selected);
    QCOMPARE(recorder.asked, asked);
    // A click is announced once for each change that went through, and here no handler refuses
    // one.
    QCOMPARE(recorder.clicks, int(asked.size()));
}

void TestTalvoTabs::disabledTabIsHidden()
{
    auto tabs = makeTabSet({"One", "Two", "Three", "Four"});
    tabs->setDisabledTabs({"TWO"});
    // Tab 3 is selected to keep the selection away from the gap under test, where it would
    // suppress the separator.
    tabs->setTabIndex(3);
    const QImage image = render(*tabs);

    const auto spans = tabs->TabSpans();
    QCOMPARE(spans.size(), 4);
    // A hidden tab still has an entry, so indexes stay valid; it repeats the span of the tab
    // before it and takes no room of its own.
    QCOMPARE(spans[1], spans[0]);
    QCOMPARE(spans[2].start, spans[0].start + spans[0].width + 9);
    // One separator between the two tabs either side of the hidden one.
    for (int x = spans[0].start + spans[0].width; x < spans[2].start; ++x)
        QCOMPARE(image.pixel(x, 10) == kSeparator.rgb(), x == spans[2].start - 4);

    // A click where the second tab would be lands on the third.
    QTest::mouseClick(tabs.get(), Qt::LeftButton, {}, QPoint(spans[2].start + 2, 5));
    QCOMPARE(tabs->TabIndex(), 2);
}

void TestTalvoTabs::veto_data()
{
    QTest::addColumn<QList<int>>("refused");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QList<int>>("asked");

    QTest::newRow("accepted") << QList<int>{} << 2 << QList<int>{2};
    // A refusal continues the search like a disabled tab does: 2 is refused, 3 is asked next and
    // accepted.
    QTest::newRow("refused moves on") << QList<int>{2} << 3 << QList<int>{2, 3};
    // After 2 and 3 the search wraps to 0, the current tab, and stops without asking for it.
    QTest::newRow("both refused") << QList<int>{2, 3} << 0 << QList<int>{2, 3};
}

void TestTalvoTabs::veto()
{
    QFETCH(QList<int>, refused);
    QFETCH(int, selected);
    QFETCH(QList<int>, asked);

    auto tabs = makeTabSet({"A", "B", "C", "D"});
    Recorder recorder;
    recorder.refused = refused;
    recorder.attach(*tabs);
    tabs->setTabIndex(2);

    QCOMPARE(tabs->TabIndex(), selected);
    QCOMPARE(recorder.asked, asked);
    // A click is announced only for a selection that took effect, so the row that stays on 0 has
    // none.
    QCOMPARE(recorder.clicks, selected == 0 ? 0 : 1);
}

void TestTalvoTabs::tabList_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("operation");
    // The index for insert, delete and replace; the other operations ignore it.
    QTest::addColumn<int>("argument");
    QTest::addColumn<int>("expected");

    const QStringList abc = {"A", "B", "C"};
    QTest::newRow("add to an empty list") << QStringList{} << -1 << "add" << 0 << 0;
    QTest::newRow("add keeps the selection") << abc << 1 << "add" << 0 << 1;
    QTest::newRow("insert before the selection") << abc << 1 << "insert" << 0 << 2;
    // The selection belongs to the tab and not to the position: inserting at 1 pushes the selected
    // "B" to 2.
    QTest::newRow("insert at the selection") << abc << 1 << "insert" << 1 << 2;
    QTest::newRow("insert after the selection") << abc << 1 << "insert" << 2 << 1;
    QTest::newRow("insert into an empty list") << QStringList{} << -1 << "insert" << 0 << 0;
    QTest::newRow("delete before the selection") << abc << 1 << "delete" << 0 << 0;
    // Deleting the selected tab moves the selection to the one before it. At index 0 there is
    // none, so the tab that moves up into its place is selected, and with no tab left the index is
    // -1.
    QTest::newRow("delete the selection") << abc << 2 << "delete" << 2 << 1;
    QTest::newRow("delete the selected first tab") << abc << 0 << "delete" << 0 << 0;
    QTest::newRow("delete after the selection") << abc << 1 << "delete" << 2 << 1;
    QTest::newRow("delete -1") << abc << 1 << "delete" << -1 << 1;
    QTest::newRow("delete the only tab") << QStringList{"A"} << 0 << "delete" << 0 << -1;
    QTest::newRow("replace") << abc << 1 << "replace" << 1 << 1;
    QTest::newRow("clear") << abc << 1 << "clear" << 0 << -1;
    QTest::newRow("add several to an empty list") << QStringList{} << -1 << "addStrings" << 0
                                                  << 0;
}

void TestTalvoTabs::tabList()
{
    QFETCH(QStringList, captions);
    QFETCH(int, selected);
    QFETCH(QString, operation);
    QFETCH(int, argument);
    QFETCH(int, expected);

    auto tabs = makeTabSet(captions);
    // The empty rows pass -1 here, which is valid for a list without tabs.
    tabs->setTabIndex(selected);
    Recorder recorder;
    recorder.attach(*tabs);
    TTalvoTabList &list = tabs->Tabs();

    if (operation == "add")
        list.add("New");
    else if (operation == "insert")
        list.insert(argument, "New");
    else if (operation == "delete")
        list.removeAt(argument);
    else if (operation == "replace")
        list.replace(argument, "New");
    else if (operation == "clear")
        list.clear();
    else if (operation == "addStrings")
        list.addStrings({"X", "Y"});

    QCOMPARE(tabs->TabIndex(), expected);
    // Edits of the list adjust the index silently, even when another tab ends up selected. That
    // differs from setTabs, which asks and announces a click.
    QVERIFY(recorder.asked.isEmpty());
    QCOMPARE(recorder.clicks, 0);
}

// ---------------------------------------------------------------------------
// Scrolling

void TestTalvoTabs::scrollerAppearsWithItsRange()
{
    // Wide enough for four tabs, but not once the scroller takes 22 pixels.
    QFont bold = testFont();
    bold.setBold(true);
    // The distance from one tab to the next: the bold caption, the 2 pixels added to each width
    // and the gap of 9. It is taken from "Tab 0" and counts on digits of equal width.
    const int step = QFontMetrics(bold).horizontalAdvance("Tab 0") + 2 + 9;
    const int width = 14 + 4 * step + 5 + 11;
    auto tabs = makeTabSet(numbered(10), width);
    const QImage image = render(*tabs);

    TTalvoScroller *scroller = tabs->Scroller();
    QVERIFY(!scroller->isHidden());
    // Two buttons of 13 pixels make the width of 26, and the scroller ends 2 pixels short of the
    // right edge.
    QCOMPARE(scroller->geometry(), QRect(width - 26 - 2, 5, 26, 12));
    QCOMPARE(tabs->VisibleTabs(), 3);
    QCOMPARE(scroller->Min(), 0);
    // The position is the first visible tab. With three of ten tabs in view, 10 - 3 = 7 is the
    // last position that still fills the strip.
    QCOMPARE(scroller->Max(), 10 - 3);
    QCOMPARE(scroller->Position(), 0);

    // At position 0 the left button shows the disabled bitmap: a grey chevron
    // over its white shadow. The right one is black.
    const QPoint at = scroller->pos();
    QCOMPARE(colourAt(image, at + QPoint(7, 2)), QString("#808080"));
    QCOMPARE(colourAt(image, at + QPoint(7, 8)), QString("#808080"));
    QCOMPARE(colourAt(image, at + QPoint(8, 9)), QString("#ffffff"));
    // The right button starts 13 pixels in, so 13 + 5 is a point inside it.
    QCOMPARE(colourAt(image, at + QPoint(13 + 5, 2)), QString("#000000"));
    QCOMPARE(colourAt(image, at + QPoint(0, 0)), QString("#ffffff"));

    // Ten tabs that all fit need no scroller.
    tabs->resize(1000, 21);
    // The layout is made while painting, so the new size shows its effect on the scroller after a
    // render.
    render(*tabs);
    QVERIFY(tabs->Scroller()->isHidden());
}

void TestTalvoTabs::scrollerButtons_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("pressX");
    QTest::addColumn<bool>("leaveButton");
    QTest::addColumn<int>("position");

    // A press at 5 hits the left button, which covers columns 0 to 12, and one at 20 hits the
    // right one.
    QTest::newRow("left at the start does nothing") << 0 << 5 << false << 0;
    QTest::newRow("right scrolls on") << 0 << 20 << false << 1;
    QTest::newRow("left scrolls back") << 2 << 5 << false << 1;
    QTest::newRow("right at the end does nothing") << -1 << 20 << false << -1;
    QTest::newRow("leaving the button cancels") << 0 << 20 << true << 0;
}

// A start or position of -1 stands for the scroller's Max.
void TestTalvoTabs::scrollerButtons()
{
    QFETCH(int, start);
    QFETCH(int, pressX);
    QFETCH(bool, leaveButton);
    QFETCH(int, position);

    auto tabs = makeTabSet(numbered(10), 200);
    tabs->show();
    QVERIFY(QTest::qWaitForWindowExposed(tabs.get()));
    render(*tabs);
    TTalvoScroller *scroller = tabs->Scroller();
    const int max = scroller->Max();
    // Set before the handler is attached, so moving to the start position cannot add to the count.
    scroller->setPosition(start == -1 ? max : start);
    int scrollClicks = 0;
    tabs->OnScrollClick = [&](QObject *) { ++scrollClicks; };
    const int expected = position == -1 ? max : position;
    const bool moves = expected != scroller->Position();

    QTest::mousePress(scroller, Qt::LeftButton, {}, QPoint(pressX, 6));
    // A press on a button that cannot scroll further must not start tracking. The cancelled press
    // does start it although the position ends up unchanged, hence the second condition.
    QCOMPARE(scroller->Tracking(), moves || leaveButton);
    if (scroller->ShownPressed()) {
        // The pressed bitmap is sunken: black along the top row.
        const QImage pressed = scroller->grab().toImage();
        QCOMPARE(colourAt(pressed, {pressX < 13 ? 5 : 18, 0}), QString("#000000"));
    }
    if (leaveButton) {
        // Row 20 is below the scroller, which is 12 high. The left button is reported as still
        // held, as it would be in a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(pressX, 20), scroller->mapToGlobal(QPoint(pressX, 20)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(scroller, &move);
        QVERIFY(!scroller->ShownPressed());
    }
    // The release point is on the button again, yet a press that was dragged off must not scroll.
    QTest::mouseRelease(scroller, Qt::LeftButton, {}, QPoint(pressX, 6));

    QCOMPARE(scroller->Position(), expected);
    QCOMPARE(scrollClicks, moves ? 1 : 0);
    // The first visible tab follows the scroller's position without a render in between.
    QCOMPARE(tabs->FirstVisible(), expected);
    QVERIFY(!scroller->Tracking());
}

void TestTalvoTabs::scrollChangeTabSelects()
{
    auto tabs = makeTabSet(numbered(4), 400);
    tabs->setScrollChangeTab(true);
    tabs->show();
    QVERIFY(QTest::qWaitForWindowExposed(tabs.get()));
    render(*tabs);
    TTalvoScroller *scroller = tabs->Scroller();
    QVERIFY(!scroller->isHidden());
    // In this mode the scroller steps through the tabs themselves, so its largest position is 3,
    // the index of the last of four.
    QCOMPARE(scroller->Max(), 3);

    Recorder recorder;
    recorder.attach(*tabs);
    QTest::mouseClick(scroller, Qt::LeftButton, {}, QPoint(20, 6));
    QCOMPARE(tabs->TabIndex(), 1);
    // Selecting through the scroller uses the same question and click as other selections.
    QCOMPARE(recorder.asked, QList<int>{1});
    QCOMPARE(recorder.clicks, 1);
}

void TestTalvoTabs::selectedTabIsScrolledIntoView()
{
    auto tabs = makeTabSet(numbered(10), 200);
    render(*tabs);
    tabs->setTabIndex(9);
    render(*tabs);
    QVERIFY(tabs->FirstVisible() > 0);
    // The strip scrolls just far enough for tab 9 to be the last one in view, and the scroller's
    // position follows.
    QCOMPARE(tabs->FirstVisible() + tabs->VisibleTabs() - 1, 9);
    QCOMPARE(tabs->Scroller()->Position(), tabs->FirstVisible());

    // Tabs lie hidden to the left: the first visible one gets a separator
    // before it even without separators on the sides.
    tabs->Options()->setSeparatorOnSide(false);
    QImage image = render(*tabs);
    // The spans begin with the first visible tab, so entry 0 is not tab 0 here.
    const auto first = tabs->TabSpans().first();
    QCOMPARE(image.pixel(first.start - 5, 10), kSeparator.rgb());

    tabs->setTabIndex(1);
    // Going back scrolls just as far as needed: tab 1 becomes the first one in view and tab 0
    // stays hidden.
    QCOMPARE(tabs->FirstVisible(), 1);
}

void TestTalvoTabs::wideningShowsAllTabsAgain()
{
    auto tabs = makeTabSet(numbered(10), 200);
    tabs->setTabIndex(9);
    render(*tabs);
    QVERIFY(tabs->FirstVisible() > 0);

    tabs->resize(1000, 21);
    render(*tabs);
    // With room for all ten, the earlier offset must go; otherwise the strip would leave tabs
    // hidden beside empty space, with no scroller to reach them.
    QCOMPARE(tabs->FirstVisible(), 0);
    QCOMPARE(tabs->VisibleTabs(), 10);
    QVERIFY(tabs->Scroller()->isHidden());
}

// ---------------------------------------------------------------------------
// Mouse, hints, accelerators

void TestTalvoTabs::mouseTolerance_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("selects");

    // The strip is 21 high: rows 0 to 9 are its upper half.
    QTest::newRow("3 left, upper half") << -3 << 2 << true;
    // The tolerance is 3 pixels in the upper half and 4 in the lower one. The same distance
    // therefore misses in row 9 and hits in row 10.
    QTest::newRow("4 left, upper half") << -4 << 9 << false;
    QTest::newRow("4 left, lower half") << -4 << 10 << true;
    QTest::newRow("5 left, lower half") << -5 << 15 << false;
    QTest::newRow("3 right, upper half") << 3 << 2 << true;
    QTest::newRow("4 right, upper half") << 4 << 2 << false;
    // Row 21 still counts, as the strip starts one row down and fills rows 1 to 21; row 22 is the
    // first one below it.
    QTest::newRow("4 right, lower half") << 4 << 21 << true;
    QTest::newRow("below the strip") << 0 << 22 << false;
}

// `dx` is measured from the tab's text area: negative to the left of its
// start, positive to the right of its end.
void TestTalvoTabs::mouseTolerance()
{
    QFETCH(int, dx);
    QFETCH(int, y);
    QFETCH(bool, selects);

    // Wide gaps around tab 1, so no neighbour's tolerance reaches the probes.
    auto tabs = makeTabSet({"A", "B", "C"}, 300, 30);
    // The widget is 30 high, which leaves rows below the strip to click on.
    tabs->Margins()->setTextRightMargin(20);
    render(*tabs);
    const auto span = tabs->TabSpans().at(1);
    const int x = dx < 0 ? span.start + dx : span.start + span.width + dx;
    Recorder recorder;
    recorder.attach(*tabs);
    QTest::mouseClick(tabs.get(), Qt::LeftButton, {}, QPoint(x, y));
    // Tab 0 is selected at the start, so 0 means that the click hit nothing.
    QCOMPARE(tabs->TabIndex(), selects ? 1 : 0);

    // A right click must not select. It lands on the tab itself, which tells something in the rows
    // where the left click missed.
    QTest::mouseClick(tabs.get(), Qt::RightButton, {}, QPoint(span.start + 2, 5));
    QCOMPARE(tabs->TabIndex(), selects ? 1 : 0);
}

void TestTalvoTabs::tabHints()
{
    auto tabs = makeTabSet({"One", "Two", "Three"});
    tabs->setToolTip("The pages");
    // Spaces and tabs around a hint are removed. The third tab has no entry and falls back to the
    // tool tip set above.
    tabs->setTabHints({"  First page\t", "Second page"});
    render(*tabs);
    const auto spans = tabs->TabSpans();
    auto over = [&](int tab) { return QPoint(spans[tab].start + 2, 5); };

    moveMouse(*tabs, over(0));
    QCOMPARE(tabs->toolTip(), QString("First page"));
    moveMouse(*tabs, over(1));
    QCOMPARE(tabs->toolTip(), QString("Second page"));
    moveMouse(*tabs, over(2));
    // The widget's own tool tip has to be remembered apart, as toolTip() was replaced by the two
    // hints before.
    QCOMPARE(tabs->toolTip(), QString("The pages"));
    moveMouse(*tabs, QPoint(290, 5));
    // Column 290 is past the last tab, where no hint is shown, not even the general one.
    QCOMPARE(tabs->toolTip(), QString());

    tabs->setShowHint(false);
    moveMouse(*tabs, over(0));
    QCOMPARE(tabs->toolTip(), QString());
}

void TestTalvoTabs::accelerator()
{
    auto tabs = makeTabSet({"&One", "&Two", "T&hree"});
    tabs->show();
    tabs->activateWindow();
    // Shortcuts are delivered to the active window, so the key presses would get lost without this
    // wait.
    QVERIFY(QTest::qWaitForWindowActive(tabs.get()));
    Recorder recorder;
    recorder.attach(*tabs);

    QTest::keyClick(tabs.get(), Qt::Key_H, Qt::AltModifier);
    QCOMPARE(tabs->TabIndex(), 2);
    // T belongs to "&Two" alone, because "T&hree" marks its second letter.
    QTest::keyClick(tabs.get(), Qt::Key_T, Qt::AltModifier);
    QCOMPARE(tabs->TabIndex(), 1);
    QTest::keyClick(tabs.get(), Qt::Key_T, Qt::AltModifier);
    // The second Alt+T finds its tab already selected and adds nothing. The extra brackets keep
    // the macro from splitting the list at its comma.
    QCOMPARE(recorder.asked, (QList<int>{2, 1}));
    QCOMPARE(recorder.clicks, 2);
}

QTEST_MAIN(TestTalvoTabs)
#include "tst_talvotabs.moc"
