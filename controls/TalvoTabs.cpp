/*
 * Lays out, paints and runs a strip of tabs with an optional two-button scroller. Layout happens
 * while painting: paintEvent fills m_tabSpans from m_firstVisible on and sets m_visibleTabs, and
 * mouse hits and hints read what the last paint left there. Clicks and accelerators go through
 * setTabIndex, which asks OnChange, stores the index, brings the tab into view and then calls
 * OnClick. The caption list instead adjusts the selected index directly and has the accelerators
 * grabbed anew. The scroller reports a new position through its own OnClick, which moves
 * m_firstVisible and, if so set, the selection.
 */
#include "TalvoTabs.h"

#include "PixelLines.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcutEvent>
#include <QToolTip>

#include <utility>

using PixelLines::fill;
using PixelLines::line;

// The scroller bitmaps live in this library's resource file; registering them
// from here makes the linker keep them whenever the tab set is used.
static void initControlResources()
{
    // The initialiser of a local static runs once, so later scrollers do not register the
    // resources again. Q_INIT_RESOURCE must not be used inside a namespace, so this function has
    // to stay outside the unnamed one below.
    static const bool done = [] {
        Q_INIT_RESOURCE(TalvoControls);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// Two buttons of kButtonWidth fill this width, 2 * 13 = 26. Painting and mouse handling both split
// the scroller at x = 13, so the three constants must change together with the bitmaps.
constexpr int kScrollerWidth = 26;
constexpr int kScrollerHeight = 12;
constexpr int kButtonWidth = 13;
// Space between a tab's text area and the next tab's: 4 on each side for the
// tab's edges and 1 for the separator.
constexpr int kTabGap = 9;

} // namespace

// ---------------------------------------------------------------------------

TalvoImageList::TalvoImageList(const QSize &imageSize, QObject *parent)
    : QObject(parent), m_size(imageSize)
{
}

// The number returned is what draw() takes and what the strings given to setIndexes name.
int TalvoImageList::add(const QPixmap &image)
{
    m_images.append(image);
    return count() - 1;
}

void TalvoImageList::draw(QPainter &painter, int x, int y, int index) const
{
    // An index outside the list draws nothing, so a tab may name an image that has not been added.
    if (index >= 0 && index < count())
        painter.drawPixmap(x, y, m_images.at(index));
}

TTalvoTabSetOptions::TTalvoTabSetOptions(QObject *parent) : QObject(parent) {}

TTalvoTabSetMargins::TTalvoTabSetMargins(QObject *parent) : QObject(parent) {}

// ---------------------------------------------------------------------------

void TTalvoTabList::add(const QString &caption)
{
    m_lines.append(caption);
    // With no tab selected, adding one selects tab 0. The index is written directly, so neither
    // OnChange nor OnClick is called.
    if (m_owner->m_tabIndex == -1)
        m_owner->m_tabIndex = 0;
    m_owner->captionsChanged();
}

void TTalvoTabList::insert(int index, const QString &caption)
{
    m_lines.insert(index, caption);
    // Keeps the same caption selected: with tab 2 selected, inserting at 1 makes it tab 3. This
    // must come before the test for -1; the other way round, inserting at 0 into an empty list
    // would go from -1 to 0 and on to 1, past the only tab.
    if (m_owner->m_tabIndex >= index)
        ++m_owner->m_tabIndex;
    if (m_owner->m_tabIndex == -1)
        m_owner->m_tabIndex = 0;
    m_owner->captionsChanged();
}

void TTalvoTabList::removeAt(int index)
{
    if (index == -1)
        return;
    // A reference, so the changes below are made in the tab set itself.
    int &tabIndex = m_owner->m_tabIndex;
    // Removing tab 1 while tab 3 is selected gives 2, the same caption. Removing the selected tab
    // selects its left neighbour, or, at index 0, the tab that moves into its place.
    if (index <= tabIndex && tabIndex > 0)
        --tabIndex;
    m_lines.removeAt(index);
    if (m_lines.isEmpty())
        tabIndex = -1;
    m_owner->captionsChanged();
}

void TTalvoTabList::replace(int index, const QString &caption)
{
    m_lines.replace(index, caption);
    m_owner->captionsChanged();
}

void TTalvoTabList::clear()
{
    m_lines.clear();
    m_owner->m_tabIndex = -1;
    m_owner->captionsChanged();
}

void TTalvoTabList::addStrings(const QStringList &captions)
{
    // Keeps the tab set from painting until all captions are in. Every add() still grabs the
    // accelerators anew.
    m_owner->setUpdatesEnabled(false);
    for (const QString &caption : captions)
        add(caption);
    m_owner->setUpdatesEnabled(true);
    m_owner->update();
}

// ---------------------------------------------------------------------------

TTalvoScroller::TTalvoScroller(QWidget *parent) : QWidget(parent)
{
    initControlResources();
    setFixedSize(kScrollerWidth, kScrollerHeight);
    // Qt does not erase the background of an opaque widget, so paintEvent has to fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TTalvoScroller::setMin(int value)
{
    // A minimum that does not lie below the maximum is ignored. Neither bound moves the position;
    // the next setPosition clamps it.
    if (value < m_max)
        m_min = value;
}

void TTalvoScroller::setMax(int value)
{
    if (value > m_min)
        m_max = value;
}

void TTalvoScroller::setPosition(int value)
{
    value = qBound(m_min, value, m_max);
    // The tab set calls this from its paintEvent while the scroller is in use. Leaving here on an
    // unchanged value keeps such a paint from asking for another one and from running OnClick.
    if (value == m_position)
        return;
    m_position = value;
    update();
    if (OnClick)
        OnClick(this);
}

QColor TTalvoScroller::backgroundColor() const
{
    // Inside a tab set the scroller takes the strip's own background colour and palette, so that
    // it blends in; under another parent it falls back to the button shadow.
    if (auto *tabSet = qobject_cast<TTalvoTabSet *>(parentWidget()))
        return tabSet->Options()->BackgroundColor().resolve(OwnControlPalette(tabSet->palette()));
    return clBtnShadow.resolve(OwnControlPalette(palette()));
}

void TTalvoScroller::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), backgroundColor());
    const bool leftDown = m_shownPressed && m_activeButton == LeftButton;
    const bool rightDown = m_shownPressed && m_activeButton == RightButton;
    // Being at the limit outranks being pressed, so a button that cannot move further shows its
    // disabled bitmap.
    const char *left = m_position <= m_min ? ":/TALVOSBLEFTDIS"
                       : leftDown          ? ":/TALVOSBLEFTDN"
                                           : ":/TALVOSBLEFT";
    const char *right = m_position >= m_max ? ":/TALVOSBRIGHTDIS"
                        : rightDown         ? ":/TALVOSBRIGHTDN"
                                            : ":/TALVOSBRIGHT";
    p.drawPixmap(0, 0, QPixmap(QString::fromLatin1(left)));
    p.drawPixmap(kButtonWidth, 0, QPixmap(QString::fromLatin1(right)));
}

void TTalvoScroller::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_activeButton = event->position().x() < kButtonWidth ? LeftButton : RightButton;
    // A press on a button at its limit starts no tracking, so the moves and the release that
    // follow change nothing.
    const bool canMove = m_activeButton == LeftButton ? m_position > m_min : m_position < m_max;
    if (!canMove)
        return;
    // Qt grabs the mouse for the widget under a press until the release.
    m_tracking = true;
    m_shownPressed = true;
    update();
}

void TTalvoScroller::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers the second press of a quick pair as a double click; passing it on makes every
    // one of several fast clicks count.
    mousePressEvent(event);
}

void TTalvoScroller::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_tracking)
        return;
    const QPoint pos = event->position().toPoint();
    const int left = m_activeButton == LeftButton ? 0 : kButtonWidth;
    // Dragging off the held button lets it up and coming back presses it again. The release acts
    // only on a button shown pressed, so the user can leave it to cancel.
    const bool inside = QRect(left, 0, kButtonWidth, kScrollerHeight).contains(pos);
    if (inside != m_shownPressed) {
        m_shownPressed = inside;
        update();
    }
}

void TTalvoScroller::mouseReleaseEvent(QMouseEvent *)
{
    m_tracking = false;
    if (!m_shownPressed)
        return;
    // Cleared before setPosition, because that may call OnClick and the handler should find the
    // button up.
    m_shownPressed = false;
    setPosition(m_activeButton == LeftButton ? m_position - m_change : m_position + m_change);
    // setPosition repaints only when the position changes, so the raised button needs a repaint of
    // its own.
    update();
}

// ---------------------------------------------------------------------------

TTalvoTabSet::TTalvoTabSet(QWidget *parent)
    : QWidget(parent),
      m_options(new TTalvoTabSetOptions(this)),
      m_margins(new TTalvoTabSetMargins(this)),
      m_scroller(new TTalvoScroller(this)),
      m_tabs(this)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, Qt sends moves only while a button is held, and the hints must follow a
    // free pointer.
    setMouseTracking(true);
    resize(185, 21);
    connect(m_options, &TTalvoTabSetOptions::changed, this, qOverload<>(&QWidget::update));
    connect(m_margins, &TTalvoTabSetMargins::changed, this, qOverload<>(&QWidget::update));
    // Hidden until paintEvent finds that the scroller is wanted; only then is it shown and given
    // its range.
    m_scroller->hide();
    m_scroller->move(0, 5);
    m_scroller->OnClick = [this](QObject *) { ScrollerClicked(); };
}

// Qt deletes child widgets in the QWidget destructor, when the members of this class are already
// gone, so the handler must be cut off here.
TTalvoTabSet::~TTalvoTabSet()
{
    // The scroller's handler calls back into this object.
    m_scroller->OnClick = nullptr;
}

void TTalvoTabSet::setAutoScroll(bool value)
{
    if (value == m_autoScroll)
        return;
    m_autoScroll = value;
    // The next paint shows it again if the layout still calls for it.
    m_scroller->hide();
    update();
}

void TTalvoTabSet::setDisabledTabs(const QStringList &captions)
{
    m_disabledTabs = captions;
    update();
}

void TTalvoTabSet::setImages(TalvoImageList *images)
{
    m_images = images;
    update();
}

void TTalvoTabSet::setHotImages(TalvoImageList *images)
{
    m_hotImages = images;
    update();
}

void TTalvoTabSet::setTabHints(const QStringList &hints)
{
    m_tabHints = hints;
}

void TTalvoTabSet::setOrientation(TTalvoTabSetOrientation value)
{
    if (value == m_orientation)
        return;
    m_orientation = value;
    update();
}

void TTalvoTabSet::setScrollChangeTab(bool value)
{
    if (value == m_scrollChangeTab)
        return;
    m_scrollChangeTab = value;
    update();
}

void TTalvoTabSet::setStyle(TTalvoTabStyle value)
{
    if (value == m_style)
        return;
    m_style = value;
    update();
}

void TTalvoTabSet::setTabHeight(int value)
{
    if (value == m_tabHeight)
        return;
    m_tabHeight = value;
    // Holds until the next paint, which keeps this height for tsOwnerDraw and otherwise works one
    // out from the font and the text margins.
    m_stripHeight = value;
    update();
}

void TTalvoTabSet::setTabs(const QStringList &captions)
{
    m_tabs.m_lines = captions;
    // With -1 stored, setTabIndex(0) below counts as a change even if tab 0 was selected before,
    // so OnChange and OnClick run for the new captions. If tab 0 is disabled, the selection passes
    // to the next enabled tab.
    m_tabIndex = -1;
    captionsChanged();
    if (!m_tabs.isEmpty())
        setTabIndex(0);
}

void TTalvoTabSet::setIndexes(const QStringList &indexes)
{
    m_indexes = indexes;
    update();
}

void TTalvoTabSet::setShowHint(bool value)
{
    m_showHint = value;
    if (!value)
        m_hintTab = -1;
}

void TTalvoTabSet::captionsChanged()
{
    regrabShortcuts();
    update();
}

bool TTalvoTabSet::IsTabEnabled(int index) const
{
    // -1 stands for no selection and counts as enabled, which lets acceptTab agree to deselecting.
    // Other indexes outside the list do not.
    if (index < 0 || index >= m_tabs.count())
        return index == -1;
    // Tabs are disabled by caption and not by position, so tabs with equal captions are disabled
    // together, and a renamed tab may become enabled.
    return !m_disabledTabs.contains(m_tabs.at(index), Qt::CaseInsensitive);
}

// ---------------------------------------------------------------------------
// Selection

void TTalvoTabSet::setTabIndex(int value)
{
    if (value == m_tabIndex)
        return;
    // Thrown before anything is changed, so the old selection stands.
    if (value < -1 || value >= m_tabs.count())
        throw ETalvoTabSetError("Tab index out of bounds");

    // False both for a disabled tab and for one that OnChange refuses; either way the search below
    // looks for another tab.
    if (acceptTab(value)) {
        selectAccepted(value);
        return;
    }
    // Deselecting has no tab to pass the selection on to.
    if (value == -1)
        return;
    const int count = m_tabs.count();
    // Goes round once from the tab after the wanted one: with 4 tabs and value 2 it looks at 3, 0
    // and 1 and ends on coming back to 2. Only the first enabled tab found is offered to OnChange,
    // and a second refusal leaves the selection as it was.
    for (int next = (value + 1) % count; next != value; next = (next + 1) % count) {
        if (!IsTabEnabled(next))
            continue;
        // The current tab is the only other enabled one: it stays selected.
        if (next != m_tabIndex && acceptTab(next))
            selectAccepted(next);
        return;
    }
}

bool TTalvoTabSet::acceptTab(int index)
{
    if (!IsTabEnabled(index))
        return false;
    // Without a handler the change is allowed. A disabled tab never gets this far, so OnChange is
    // not asked about it.
    bool allowChange = true;
    if (OnChange)
        OnChange(this, index, allowChange);
    return allowChange;
}

void TTalvoTabSet::selectAccepted(int index)
{
    // Stored before OnClick runs, so the handler already reads the new selection.
    m_tabIndex = index;
    EnsureSelectedVisible();
    if (OnClick)
        OnClick(this);
    update();
}

void TTalvoTabSet::EnsureSelectedVisible()
{
    const int count = m_tabs.count();
    if (count == 0)
        return;
    // Relies on m_visibleTabs from the last layout. With tabs 2 to 4 in view (first 2, three
    // visible), selecting 5 moves the view so that 5 comes last, while selecting 1 makes 1 the
    // first. Nothing is repainted here; that is left to the caller.
    if (m_tabIndex > m_firstVisible + m_visibleTabs - 1) {
        int right = width() - m_margins->EndMargin();
        if (m_autoScroll && m_visibleTabs < count - 1)
            right -= kScrollerWidth + 4;
        m_firstVisible = FitBackwards(right, m_margins->StartMargin() + kTabGap, m_tabIndex);
    } else if (m_tabIndex >= 0 && m_tabIndex < m_firstVisible) {
        m_firstVisible = m_tabIndex;
    }
}

int TTalvoTabSet::captionWidth(int index)
{
    int width = fontMetrics().horizontalAdvance(m_tabs.at(index));
    if (m_style == tsOwnerDraw)
        MeasureTabWidth(index, width);
    return width;
}

// The first tab from which tabs up to `last` fit between `limit` and `x`,
// counting captions only.
int TTalvoTabSet::FitBackwards(int x, int limit, int last)
{
    // Walks left from `last`, taking each tab's width and gap off x, and steps back up by one
    // after going too far. With x = 200, limit 14 and 60 per tab, last = 5 gives 140, 80, 20 and
    // then -40 at tab 2, so the result is 3. If all of them fit, r ends at -1 and the result is 0.
    int r = last;
    while (x >= limit && r >= 0) {
        x -= captionWidth(r) + kTabGap;
        if (x >= limit)
            --r;
    }
    if (x < limit || r < 0)
        ++r;
    return r;
}

int TTalvoTabSet::CountFitting(int start, int stop)
{
    int x = start;
    int n = 0;
    // Counts from tab 0, whatever tab is first in view, and only tabs that fit whole together with
    // their gap. From 10 to 140 at 60 per tab, x goes 70, 130, 190, which makes 2.
    for (int i = 0; x < stop && i < m_tabs.count(); ++i) {
        x += captionWidth(i) + kTabGap;
        if (x <= stop)
            ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------
// Layout and painting

int TTalvoTabSet::LayoutTabs(int start, int stop, int first)
{
    // Entry i of m_tabSpans describes tab first + i; painting and mouse handling depend on that.
    m_tabSpans.clear();
    QFont measureFont = font();
    // Every tab is measured in bold when the selected one is drawn bold, so tabs keep their widths
    // as the selection moves.
    if (m_options->BoldSelectedTab())
        measureFont.setBold(true);
    const QFontMetrics metrics(measureFont, this);

    TabSpan span;
    int x = start;
    for (int index = first; x < stop && index < m_tabs.count(); ++index) {
        // A disabled tab takes no room, but still gets an entry, a copy of the one before it, so
        // that entries and tab numbers stay in step. Readers of the spans have to skip disabled
        // tabs or stop at the first match.
        if (IsTabEnabled(index)) {
            span.start = std::uint16_t(x);
            int width = metrics.horizontalAdvance(m_tabs.at(index)) + m_margins->TextLeftMargin()
                        + m_margins->TextRightMargin();
            if (m_style == tsOwnerDraw)
                MeasureTabWidth(index, width);
            // Room for an image is kept on every tab once there is a list, even on a tab without
            // an image index.
            if (m_images)
                width += m_images->width() + 4;
            span.width = std::uint16_t(width);
            x += width + kTabGap;
        }
        // The gap after a tab has to fit too. From 9 to 130 with widths of 50, x goes 68, 127,
        // 186, so two tabs are kept.
        if (x > stop)
            break;
        m_tabSpans.append(span);
    }
    m_visibleTabs = int(m_tabSpans.size());
    return m_visibleTabs;
}

void TTalvoTabSet::paintEvent(QPaintEvent *)
{
    const int E = m_margins->EdgeHeight();
    const TBevelCut border = m_options->BorderStyle();
    const int count = m_tabs.count();

    m_stripHeight = m_style == tsOwnerDraw ? m_tabHeight
                                           : m_margins->TextTopMargin()
                                                 + m_margins->TextBottomMargin()
                                                 + QFontInfo(font()).pixelSize() + 3;
    m_fallbackHint = toolTip();

    // A border leaves the image two columns narrower and one row lower than the widget.
    const QSize imageSize = border == bvNone ? size() : QSize(width() - 2, height() - 1);

    const int inset = border == bvNone || border == bvSpace ? 2 : 4;
    // Centred in the height left beside the edge band: at height 21 with an edge of 2, (21 - 3 -
    // 12) / 2 + 3 puts it at y = 6.
    m_scroller->move(width() - kScrollerWidth - inset,
                     (height() - (E + 1) - kScrollerHeight) / 2 + E + 1);

    const int start = m_margins->StartMargin() + kTabGap;
    int stop = width() - m_margins->EndMargin();
    // A first pass over the full width tells whether all tabs fit. Only if some are left over is
    // the strip laid out again with room set aside for the scroller.
    LayoutTabs(start, stop, m_firstVisible);

    if (m_scrollChangeTab) {
        // In this mode the scroller runs over the tabs themselves, 0 to count - 1, and is shown
        // even when all of them fit.
        m_scroller->setMin(0);
        m_scroller->setMax(count - 1);
        m_scroller->show();
        m_scroller->setPosition(m_firstVisible);
    } else if (m_autoScroll && m_visibleTabs < count) {
        stop -= kScrollerWidth - 4;
        LayoutTabs(start, stop, m_firstVisible);
        m_scroller->setMin(0);
        // Here the position is the first tab in view: 10 tabs with 4 visible give a range of 0 to
        // 6.
        m_scroller->setMax(count - m_visibleTabs);
        m_scroller->show();
        // The range is set first because setPosition clamps to it. A position that changes here
        // runs ScrollerClicked in the middle of this paint, which may move m_firstVisible and ask
        // for another paint.
        m_scroller->setPosition(m_firstVisible);
    } else if (m_visibleTabs >= count) {
        m_scroller->hide();
    }

    // Left over from resizeEvent: whether the selected tab is in view can be judged only once the
    // layout above has counted the tabs at the new width. The view may move, so the spans are made
    // again.
    if (m_refitPending) {
        EnsureSelectedVisible();
        LayoutTabs(start, stop, m_firstVisible);
    }
    m_refitPending = false;

    // There is nothing to draw on, but the layout above is already up to date for the mouse
    // handlers.
    if (imageSize.isEmpty())
        return;
    const qreal ratio = devicePixelRatioF();
    // Made in device pixels and drawn on in logical ones: at a ratio of 2, a strip of 185 by 21
    // gets an image of 370 by 42.
    QImage image(imageSize * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // Gives the image the widget's resolution, so that a font sized in points comes out as large
    // as it was measured. An inch is 0.0254 m, so 96 dpi becomes 3780 dots per metre.
    image.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    {
        // The block ends this painter before the image is drawn to the screen.
        QPainter canvas(&image);
        canvas.setFont(font());
        paintStrip(canvas, imageSize.height(), imageSize.width());
    }

    QPainter screen(this);
    const bool toBottomEdge = m_orientation == toBottom;
    if (border == bvLowered || border == bvRaised) {
        // The frame leaves out the edge band, which lies at the top for toBottom and at the bottom
        // otherwise.
        QRect frame = rect();
        if (toBottomEdge)
            frame.setTop(frame.top() + E);
        else
            frame.setBottom(frame.bottom() - (E - 1));
        const QPalette own = OwnControlPalette(palette());
        const QColor dark = m_options->DarkShadowColor().resolve(own);
        const QColor light = m_options->HighlightColor().resolve(own);
        const QColor topLeft = border == bvLowered ? dark : light;
        const QColor bottomRight = border == bvLowered ? light : dark;
        const int l = frame.left(), t = frame.top();
        // QRect::right() is the last column inside, so r and b lie one past the end: at width 185,
        // r is 185 and the right line is drawn at 184.
        const int r = frame.right() + 1, b = frame.bottom() + 1;
        line(screen, l, t, l, b, topLeft);
        line(screen, l, t, r, t, topLeft);
        line(screen, r - 1, t, r - 1, b, bottomRight);
        line(screen, l, b - 1, r, b - 1, bottomRight);
        // Shifted by one column so that the frame's left and right lines stay uncovered, and by
        // one row where the frame's top line would be hidden.
        screen.drawImage(toBottomEdge ? QPoint(1, 0) : QPoint(1, 1), image);
    } else {
        if (border == bvSpace) {
            // The strip the smaller image leaves uncovered shows the window behind.
            const QColor window = palette().color(QPalette::Window);
            screen.fillRect(imageSize.width(), 0, width() - imageSize.width(), height(), window);
            screen.fillRect(0, imageSize.height(), width(), height() - imageSize.height(), window);
        }
        screen.drawImage(0, 0, image);
    }
}

void TTalvoTabSet::paintStrip(QPainter &canvas, int imageHeight, int imageWidth)
{
    const QPalette pal = OwnControlPalette(palette());
    const TTalvoTabSetOptions &o = *m_options;
    const int E = m_margins->EdgeHeight();
    const int B = imageHeight - E;
    const bool noFlat = o.FlatStyle() == fsNoFlat;

    // The order matters: background, edge band and dividing line come first, so that the selected
    // tab can paint over the line and look joined to the band.
    fill(canvas, 0, 0, imageWidth, imageHeight, o.BackgroundColor().resolve(pal));
    const QColor face = o.FaceColor().resolve(pal);
    for (int k = 0; k < E; ++k) {
        // Counted from the control's bottom, which lies below a framed image.
        const int y = m_orientation == toBottom ? k : height() - 1 - k;
        line(canvas, 0, y, imageWidth, y, face);
    }
    if (m_orientation == toBottom) {
        line(canvas, 0, E, imageWidth, E, o.DarkShadowColor().resolve(pal));
        if (noFlat)
            line(canvas, 0, E - 1, imageWidth, E - 1, o.ShadowColor().resolve(pal));
    } else {
        line(canvas, 0, B, imageWidth, B, o.HighlightColor().resolve(pal));
        if (noFlat)
            line(canvas, 0, B + 1, imageWidth, B + 1, o.LightColor().resolve(pal));
    }

    const int positions = int(m_tabSpans.size());
    for (int i = 0; i < positions; ++i) {
        const int tab = m_firstVisible + i;
        // A disabled tab's span repeats the one before it, so drawing it would paint over that
        // tab.
        if (!IsTabEnabled(tab))
            continue;
        if (tab == m_tabIndex) {
            paintSelectedTab(canvas, tab, m_tabSpans.at(i), imageHeight);
        } else {
            const bool first = i == 0;
            const bool firstOfAll = first && m_firstVisible == 0;
            // True only when the very last tab of the list is in view, not for the last one that
            // happened to fit.
            const bool lastOfAll = i == positions - 1 && m_tabs.count() - 1 == tab;
            paintUnselectedTab(canvas, tab, m_tabSpans.at(i), imageHeight, first, firstOfAll,
                               lastOfAll);
        }
    }
}

void TTalvoTabSet::paintSelectedTab(QPainter &canvas, int tab, const TabSpan &span,
                                    int imageHeight)
{
    const QPalette pal = OwnControlPalette(palette());
    const TTalvoTabSetOptions &o = *m_options;
    const int E = m_margins->EdgeHeight();
    const int B = imageHeight - E;
    const int H = m_stripHeight;
    const int S = span.start;
    const int W = span.width;
    const bool rounded = o.RoundedCorners();
    // Three grades of relief: fsNoFlat draws inner lines along the sides and the far end,
    // fsFullFlat draws outer lines only, and anything else adds just the inner line at the far
    // end.
    const bool noFlat = o.FlatStyle() == fsNoFlat;
    const bool innerFar = o.FlatStyle() != fsFullFlat;
    const QColor face = o.FaceColor().resolve(pal);
    const QColor highlight = o.HighlightColor().resolve(pal);
    const QColor light = o.LightColor().resolve(pal);
    const QColor shadow = o.ShadowColor().resolve(pal);
    const QColor dark = o.DarkShadowColor().resolve(pal);
    // The hot list, when set, serves the selected tab; its images are looked up by the same index
    // as the normal ones.
    TalvoImageList *images = m_hotImages ? m_hotImages.data() : m_images.data();
    const QColor textColor = pal.color(QPalette::WindowText);
    const bool bold = o.BoldSelectedTab();

    if (m_orientation == toBottom) {
        // Starting at E - 1, the fill covers the dividing line at row E across the width of the
        // tab.
        fill(canvas, S - 4, E - 1, S + W + 4, E - 1 + H, face);
        paintImageAndCaption(canvas, QRect(QPoint(S, E), QPoint(S + W - 1, E - 2 + H)), tab,
                             images, textColor, bold);
        line(canvas, S - 4, noFlat ? E - 1 : E, S - 4, rounded ? E + H - 1 : E + H, highlight);
        if (noFlat)
            line(canvas, S - 3, E - 1, S - 3, E + H - 1, light);
        line(canvas, S + W + 4, E, S + W + 4, rounded ? E + H - 1 : E + H, dark);
        // With rounded corners this line starts one pixel further in and the side lines end one
        // sooner, which opens the corners.
        line(canvas, rounded ? S - 3 : S - 4, E + H - 1, S + W + 4, E + H - 1, dark);
        if (innerFar)
            line(canvas, rounded ? S - 4 : S - 3, E + H - 2, S + W + 4, E + H - 2, shadow);
        if (noFlat)
            line(canvas, S + W + 3, E - 1, S + W + 3, E + H - 1, shadow);
    } else {
        // The mirror image of the case above: the tab is measured upwards from the line at B, so
        // its far end lies at B + 1 - H.
        fill(canvas, S - 4, B + 1 - H, S + W + 4, B + 1, face);
        paintImageAndCaption(canvas, QRect(QPoint(S, B + 1 - H), QPoint(S + W - 1, B - 1)), tab,
                             images, textColor, bold);
        line(canvas, S - 4, rounded ? B + 2 - H : B + 1 - H, S - 4, B + 1, highlight);
        if (noFlat)
            line(canvas, S - 3, B + 1 - H, S - 3, B + 1, light);
        line(canvas, S + W + 4, rounded ? B + 2 - H : B + 1 - H, S + W + 4, B, dark);
        line(canvas, S - 3, B + 1 - H, S + W + 4, B + 1 - H, highlight);
        if (innerFar)
            line(canvas, S - 3, B + 2 - H, S + W + 4, B + 2 - H, light);
        if (noFlat)
            line(canvas, S + W + 3, B + 3 - H, S + W + 3, B + 1, shadow);
    }
}

void TTalvoTabSet::paintUnselectedTab(QPainter &canvas, int tab, const TabSpan &span,
                                      int imageHeight, bool first, bool firstOfAll,
                                      bool lastOfAll)
{
    const QPalette pal = OwnControlPalette(palette());
    const TTalvoTabSetOptions &o = *m_options;
    const int E = m_margins->EdgeHeight();
    const int B = imageHeight - E;
    const int H = m_stripHeight;
    const int S = span.start;
    const int W = span.width;
    const QColor separator = o.SeparatorColor().resolve(pal);
    // A tab normally leaves the separator on its left to the tab before it. The first one in view
    // draws its own if tabs are scrolled off to the left, or, being tab 0, if SeparatorOnSide asks
    // for it.
    const bool leading = (first && !firstOfAll) || (firstOfAll && o.SeparatorOnSide());
    const bool trailing = !(lastOfAll && !o.SeparatorOnSide());

    if (m_orientation == toBottom) {
        paintImageAndCaption(canvas, QRect(QPoint(S, E), QPoint(S + W - 1, E + H - 2)), tab,
                             m_images, o.UnSelectedColor().resolve(pal), false);
        if (leading)
            line(canvas, S - 5, E + 3, S - 5, E + H - 3, separator);
        if (trailing)
            line(canvas, S + W + 5, E + 3, S + W + 5, E + H - 3, separator);
        // Drawn after the image and caption, so that the dividing line stays whole beneath the
        // tab.
        line(canvas, S, E, S + W, E, o.DarkShadowColor().resolve(pal));
    } else {
        paintImageAndCaption(canvas, QRect(QPoint(S, B + 1 - H), QPoint(S + W - 1, B - 1)), tab,
                             m_images, o.UnSelectedColor().resolve(pal), false);
        if (leading)
            line(canvas, S - 5, B - 3, S - 5, B - H + 3, separator);
        if (trailing)
            line(canvas, S + W + 5, B - 3, S + W + 5, B - H + 3, separator);
        line(canvas, S, B, S + W, B, o.HighlightColor().resolve(pal));
    }
}

void TTalvoTabSet::paintImageAndCaption(QPainter &canvas, QRect textRect, int tab,
                                        TalvoImageList *images, const QColor &color, bool bold)
{
    const int imageIndex = TabImageIndex(tab);
    if (images && imageIndex != -1) {
        images->draw(canvas, textRect.left() + m_margins->ImgLeftMargin(),
                     textRect.top() + m_margins->ImgTopMargin(), imageIndex);
        // The caption is centred in what remains to the right of the image, and its own left
        // margin is added after that.
        textRect.setLeft(textRect.left() + images->width() + m_margins->ImgRightMargin());
    }
    textRect.setTop(textRect.top() + m_margins->TextTopMargin());
    textRect.setLeft(textRect.left() + m_margins->TextLeftMargin());
    if (textRect.isEmpty())
        return;

    // One canvas serves all the tabs, so the font is put back at the end or the following tabs
    // would be bold as well.
    const QFont plain = canvas.font();
    if (bold) {
        QFont boldFont = plain;
        boldFont.setBold(true);
        canvas.setFont(boldFont);
    }
    canvas.setPen(color);
    canvas.drawText(textRect,
                    Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic,
                    m_tabs.at(tab));
    canvas.setFont(plain);
}

void TTalvoTabSet::DrawTabItem(QPainter &canvas, const QRect &rect, int index, bool selected)
{
    if (OnDrawTab)
        OnDrawTab(this, canvas, rect, index, selected);
}

void TTalvoTabSet::MeasureTabWidth(int index, int &width)
{
    if (OnMeasureTab)
        OnMeasureTab(this, index, width);
}

// ---------------------------------------------------------------------------
// Mouse, scroller, resize, hints and accelerators

void TTalvoTabSet::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && pos.y() <= m_stripHeight) {
        // The pointer may miss the text area by a little: more near the edge.
        const int tolerance = pos.y() < m_stripHeight / 2 ? 3 : 4;
        // With tolerance 4, a tab starting at 20 and 50 wide takes clicks from 16 to 74. The next
        // one starts at 79 and takes them from 75, so no click belongs to two tabs.
        for (int i = 0; i < m_tabSpans.size(); ++i) {
            const TabSpan &span = m_tabSpans.at(i);
            const int tab = m_firstVisible + i;
            if (span.start - tolerance <= pos.x() && pos.x() <= span.start + span.width + tolerance
                && IsTabEnabled(tab)) {
                setTabIndex(tab);
                break;
            }
        }
    }
    QWidget::mousePressEvent(event);
}

void TTalvoTabSet::ScrollerClicked()
{
    const int position = m_scroller->Position();
    // An empty list has no valid position, not even 0. OnScrollClick is called all the same.
    const bool validTab = position >= 0 && position < m_tabs.count();
    if (validTab) {
        m_firstVisible = position;
        update();
    }
    if (OnScrollClick)
        OnScrollClick(this);
    // Comes last because selecting may move m_firstVisible again to bring the tab into view.
    if (m_scrollChangeTab && validTab)
        setTabIndex(position);
}

void TTalvoTabSet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int count = m_tabs.count();
    if (count > 1) {
        const int n = CountFitting(m_margins->StartMargin() + kTabGap,
                                   width() - m_margins->EndMargin());
        if (m_tabIndex == count || n > m_visibleTabs || n == count) {
            // Shows the end of the list when more tabs fit than were in view: 10 tabs with room
            // for 4 start at 6, and if all fit the view starts at 0. When not even one fits, first
            // equals count and is turned down below.
            const int first = count - n;
            if (first >= 0 && first < count)
                m_firstVisible = first;
        }
        // The start chosen above may leave the selected tab out of view; the next paint puts that
        // right.
        m_refitPending = true;
    }
    update();
}

void TTalvoTabSet::changeEvent(QEvent *event)
{
    // Layout is part of painting, so a repaint is enough to measure the tabs in the new font.
    if (event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void TTalvoTabSet::mouseMoveEvent(QMouseEvent *event)
{
    updateTabHint(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void TTalvoTabSet::updateTabHint(const QPoint &pos)
{
    if (!m_showHint) {
        m_hintTab = -1;
        return;
    }
    const int tab = TabAtPoint(pos.x(), pos.y());
    // Acts only when the pointer reaches another tab or leaves them all, so moves within one tab
    // do not hide its tooltip.
    if (tab != m_hintTab && !m_tabHints.isEmpty()) {
        ShowTabHint(tab);
        m_hintTab = tab;
    }
}

int TTalvoTabSet::TabAtPoint(int x, int y) const
{
    if (y < 0 || y > height())
        return -1;
    // Both ends of a span belong to the tab; the gap between two tabs belongs to neither and gives
    // -1.
    for (int i = 0; i < m_tabSpans.size(); ++i) {
        const TabSpan &span = m_tabSpans.at(i);
        if (x < span.start || x > span.start + span.width)
            continue;
        if (m_orientation == toBottom && y <= m_stripHeight)
            return m_firstVisible + i;
        if (height() - m_stripHeight <= y && y <= m_stripHeight)
            return m_firstVisible + i;
    }
    return -1;
}

void TTalvoTabSet::ShowTabHint(int tab)
{
    // Takes down the old tab's text at once. The new text is only stored here, and Qt shows it
    // when the pointer rests. Off the tabs it is empty, and a tab beyond the end of the hints gets
    // the fallback.
    QToolTip::hideText();
    if (tab >= 0 && tab < m_tabHints.size())
        setToolTip(m_tabHints.at(tab).trimmed());
    else if (tab == -1)
        setToolTip(QString());
    else
        setToolTip(m_fallbackHint);
}

int TTalvoTabSet::TabImageIndex(int index) const
{
    if (index < 0 || index >= m_indexes.size())
        return -1;
    bool ok = false;
    // "3" gives 3. Text that is not a decimal number gives -1, as does a tab beyond the end of the
    // list, and then no image is drawn.
    const int value = m_indexes.at(index).toInt(&ok, 10);
    return ok ? value : -1;
}

void TTalvoTabSet::regrabShortcuts()
{
    for (int id : std::as_const(m_shortcutIds))
        releaseShortcut(id);
    m_shortcutIds.clear();
    QList<QKeySequence> grabbed;
    for (const QString &caption : m_tabs.lines()) {
        const QKeySequence key = QKeySequence::mnemonic(caption);
        // "&File" and "&Find" share one key. It is grabbed once, because Qt reports a key grabbed
        // twice as ambiguous.
        if (key.isEmpty() || grabbed.contains(key))
            continue;
        grabbed.append(key);
        m_shortcutIds.append(grabShortcut(key));
    }
}

bool TTalvoTabSet::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Shortcut: {
        const QKeySequence key = static_cast<QShortcutEvent *>(event)->key();
        for (int i = 0; i < m_tabs.count(); ++i) {
            // The first tab with the key wins. Going through setTabIndex means a disabled or
            // refused tab passes the selection on, as it does for a click.
            if (QKeySequence::mnemonic(m_tabs.at(i)) == key) {
                if (i != m_tabIndex)
                    setTabIndex(i);
                return true;
            }
        }
        break;
    }
    case QEvent::ToolTip:
        // Swallows the event, so that no tooltip appears while hints are off, even if the widget
        // has a text set.
        if (!m_showHint)
            return true;
        break;
    default:
        break;
    }
    return QWidget::event(event);
}
