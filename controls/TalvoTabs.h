#pragma once

#include "ThemeColor.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <stdexcept>

class QPainter;
class TTalvoTabSet;

enum TTalvoTabSetFlatStyle { fsNoFlat, fsMiddleFlat, fsFullFlat };
enum TTalvoTabStyle { tsStandard, tsOwnerDraw };
enum TTalvoTabSetOrientation { toBottom, toTop };
enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

using TNotifyEvent = std::function<void(QObject *Sender)>;
// AllowChange arrives true; set it to false to refuse NewTab.
using TTabChangeEvent = std::function<void(QObject *Sender, int NewTab, bool &AllowChange)>;
using TMeasureTabEvent = std::function<void(QObject *Sender, int Index, int &TabWidth)>;
using TDrawTabEvent = std::function<void(QObject *Sender, QPainter &TabCanvas, const QRect &R,
                                         int Index, bool Selected)>;

// Raised by TTalvoTabSet::setTabIndex for an index outside -1 .. count - 1.
// Nothing has changed when it is thrown.
class ETalvoTabSetError : public std::out_of_range
{
public:
    using std::out_of_range::out_of_range;
};

// Images of equal size for the tabs, addressed by index. A tab set only keeps a
// guarded reference: destroying the list clears the tab set's reference.
class TalvoImageList : public QObject
{
    Q_OBJECT
public:
    explicit TalvoImageList(const QSize &imageSize, QObject *parent = nullptr);

    int width() const { return m_size.width(); }
    int height() const { return m_size.height(); }
    int count() const { return int(m_images.size()); }
    int add(const QPixmap &image);
    void draw(QPainter &painter, int x, int y, int index) const;

private:
    QSize m_size;
    QList<QPixmap> m_images;
};

// Colours and styles of a tab set. The colours default to the platform colour
// names and so follow the widget's palette. No value is refused or corrected;
// every change repaints the owning tab set.
class TTalvoTabSetOptions : public QObject
{
    Q_OBJECT
public:
    explicit TTalvoTabSetOptions(QObject *parent = nullptr);

    ThemeColor BackgroundColor() const { return m_backgroundColor; }
    ThemeColor LightColor() const { return m_lightColor; }
    ThemeColor HighlightColor() const { return m_highlightColor; }
    ThemeColor ShadowColor() const { return m_shadowColor; }
    ThemeColor DarkShadowColor() const { return m_darkShadowColor; }
    ThemeColor SeparatorColor() const { return m_separatorColor; }
    ThemeColor UnSelectedColor() const { return m_unSelectedColor; }
    ThemeColor FaceColor() const { return m_faceColor; }
    TBevelCut BorderStyle() const { return m_borderStyle; }
    TTalvoTabSetFlatStyle FlatStyle() const { return m_flatStyle; }
    bool BoldSelectedTab() const { return m_boldSelectedTab; }
    bool SeparatorOnSide() const { return m_separatorOnSide; }
    bool RoundedCorners() const { return m_roundedCorners; }

    void setBackgroundColor(ThemeColor value) { store(m_backgroundColor, value); }
    void setLightColor(ThemeColor value) { store(m_lightColor, value); }
    void setHighlightColor(ThemeColor value) { store(m_highlightColor, value); }
    void setShadowColor(ThemeColor value) { store(m_shadowColor, value); }
    void setDarkShadowColor(ThemeColor value) { store(m_darkShadowColor, value); }
    void setSeparatorColor(ThemeColor value) { store(m_separatorColor, value); }
    void setUnSelectedColor(ThemeColor value) { store(m_unSelectedColor, value); }
    void setFaceColor(ThemeColor value) { store(m_faceColor, value); }
    void setBorderStyle(TBevelCut value) { store(m_borderStyle, value); }
    void setFlatStyle(TTalvoTabSetFlatStyle value) { store(m_flatStyle, value); }
    void setBoldSelectedTab(bool value) { store(m_boldSelectedTab, value); }
    void setSeparatorOnSide(bool value) { store(m_separatorOnSide, value); }
    void setRoundedCorners(bool value) { store(m_roundedCorners, value); }

signals:
    void changed();

private:
    template <typename T> void store(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        emit changed();
    }

    ThemeColor m_backgroundColor = clBtnShadow;
    ThemeColor m_lightColor = cl3DLight;
    ThemeColor m_highlightColor = clBtnHighlight;
    ThemeColor m_shadowColor = clBtnShadow;
    ThemeColor m_darkShadowColor = cl3DDkShadow;
    ThemeColor m_separatorColor = clBtnFace;
    ThemeColor m_unSelectedColor = clBtnHighlight;
    ThemeColor m_faceColor = clBtnFace;
    TBevelCut m_borderStyle = bvNone;
    TTalvoTabSetFlatStyle m_flatStyle = fsMiddleFlat;
    bool m_boldSelectedTab = true;
    bool m_separatorOnSide = true;
    bool m_roundedCorners = true;
};

// Spacing of a tab set in pixels; every change repaints the owning tab set.
class TTalvoTabSetMargins : public QObject
{
    Q_OBJECT
public:
    explicit TTalvoTabSetMargins(QObject *parent = nullptr);

    int StartMargin() const { return m_startMargin; }
    int EndMargin() const { return m_endMargin; }
    int EdgeHeight() const { return m_edgeHeight; }
    int TextTopMargin() const { return m_textTopMargin; }
    int TextBottomMargin() const { return m_textBottomMargin; }
    int TextLeftMargin() const { return m_textLeftMargin; }
    int TextRightMargin() const { return m_textRightMargin; }
    int ImgLeftMargin() const { return m_imgLeftMargin; }
    int ImgRightMargin() const { return m_imgRightMargin; }
    int ImgTopMargin() const { return m_imgTopMargin; }

    void setStartMargin(int value) { store(m_startMargin, value); }
    void setEndMargin(int value) { store(m_endMargin, value); }
    void setEdgeHeight(int value) { store(m_edgeHeight, value); }
    void setTextTopMargin(int value) { store(m_textTopMargin, value); }
    void setTextBottomMargin(int value) { store(m_textBottomMargin, value); }
    void setTextLeftMargin(int value) { store(m_textLeftMargin, value); }
    void setTextRightMargin(int value) { store(m_textRightMargin, value); }
    void setImgLeftMargin(int value) { store(m_imgLeftMargin, value); }
    void setImgRightMargin(int value) { store(m_imgRightMargin, value); }
    void setImgTopMargin(int value) { store(m_imgTopMargin, value); }

signals:
    void changed();

private:
    void store(int &field, int value)
    {
        if (field == value)
            return;
        field = value;
        emit changed();
    }

    int m_startMargin = 5;
    int m_endMargin = 5;
    int m_edgeHeight = 1;
    int m_textTopMargin = 3;
    int m_textBottomMargin = 3;
    int m_textLeftMargin = 2;
    int m_textRightMargin = 0;
    int m_imgLeftMargin = 1;
    int m_imgRightMargin = 2;
    int m_imgTopMargin = 5;
};

// The captions of a tab set. Editing the list keeps the tab set's TabIndex
// pointing at the same caption where it can, without asking OnChange or raising
// OnClick, and repaints the tab set.
class TTalvoTabList
{
public:
    int count() const { return int(m_lines.size()); }
    bool isEmpty() const { return m_lines.isEmpty(); }
    const QString &at(int index) const { return m_lines.at(index); }
    const QStringList &lines() const { return m_lines; }

    void add(const QString &caption);
    void insert(int index, const QString &caption);
    // Removes line `index`; -1 is ignored.
    void removeAt(int index);
    void replace(int index, const QString &caption);
    void clear();
    void addStrings(const QStringList &captions);

private:
    friend class TTalvoTabSet;
    explicit TTalvoTabList(TTalvoTabSet *owner) : m_owner(owner) {}

    TTalvoTabSet *m_owner;
    QStringList m_lines;
};

// The two-button scroller a tab set shows at its right end when its tabs do
// not fit. It is always 26 x 12 pixels; Position stays within Min .. Max and
// each change raises OnClick.
class TTalvoScroller : public QWidget
{
    Q_OBJECT
public:
    enum Button { LeftButton, RightButton };

    explicit TTalvoScroller(QWidget *parent = nullptr);

    int Min() const { return m_min; }
    int Max() const { return m_max; }
    int Position() const { return m_position; }
    int Change() const { return m_change; }
    // Min must stay below Max: a value that breaks this is ignored.
    void setMin(int value);
    void setMax(int value);
    void setPosition(int value);
    void setChange(int value) { m_change = value; }

    bool Tracking() const { return m_tracking; }
    bool ShownPressed() const { return m_shownPressed; }
    Button ActiveButton() const { return m_activeButton; }

    TNotifyEvent OnClick;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor backgroundColor() const;

    int m_min = 0;
    int m_max = 0;
    int m_position = 0;
    int m_change = 1;
    Button m_activeButton = LeftButton;
    bool m_tracking = false;
    bool m_shownPressed = false;
};

// A single row of text tabs, one of them selected, drawn flat or with 3-D
// edges, hanging from an edge at the top (toBottom) or standing on an edge at
// the bottom (toTop). When the tabs do not fit, a scroller at the right end
// scrolls the row one tab at a time. Tabs whose captions are listed in
// DisabledTabs are hidden; each selection change is offered to OnChange first
// and announced by OnClick afterwards. The whole strip is composed off screen
// and copied in one step, so it does not flicker.
class TTalvoTabSet : public QWidget
{
    Q_OBJECT
public:
    // One laid-out tab position: start is the x of the tab's text area.
    struct TabSpan
    {
        std::uint16_t start = 0;
        std::uint16_t width = 0;
        friend bool operator==(const TabSpan &, const TabSpan &) = default;
    };

    explicit TTalvoTabSet(QWidget *parent = nullptr);
    ~TTalvoTabSet() override;

    bool AutoScroll() const { return m_autoScroll; }
    void setAutoScroll(bool value);
    const QStringList &DisabledTabs() const { return m_disabledTabs; }
    void setDisabledTabs(const QStringList &captions);
    TalvoImageList *Images() const { return m_images; }
    void setImages(TalvoImageList *images);
    TalvoImageList *HotImages() const { return m_hotImages; }
    void setHotImages(TalvoImageList *images);
    const QStringList &TabHints() const { return m_tabHints; }
    void setTabHints(const QStringList &hints);
    TTalvoTabSetOptions *Options() const { return m_options; }
    TTalvoTabSetMargins *Margins() const { return m_margins; }
    TTalvoTabSetOrientation Orientation() const { return m_orientation; }
    void setOrientation(TTalvoTabSetOrientation value);
    bool ScrollChangeTab() const { return m_scrollChangeTab; }
    void setScrollChangeTab(bool value);
    TTalvoTabStyle Style() const { return m_style; }
    using QWidget::setStyle;
    void setStyle(TTalvoTabStyle value);
    int TabHeight() const { return m_tabHeight; }
    void setTabHeight(int value);
    TTalvoTabList &Tabs() { return m_tabs; }
    const TTalvoTabList &Tabs() const { return m_tabs; }
    // Replaces the captions and selects the first tab through setTabIndex.
    void setTabs(const QStringList &captions);
    // Line i holds the image index of tab i as decimal text.
    const QStringList &Indexes() const { return m_indexes; }
    void setIndexes(const QStringList &indexes);
    int TabIndex() const { return m_tabIndex; }
    // Selects tab `value` (-1 for none) after asking OnChange. A refused or
    // disabled tab passes the selection on to the next enabled tab, cyclically,
    // if the owner accepts that one. Throws ETalvoTabSetError when `value` is
    // outside -1 .. count - 1.
    void setTabIndex(int value);
    int VisibleTabs() const { return m_visibleTabs; }
    // Whether tab hints and the control's tooltip are shown; on by default, as
    // for any widget.
    bool ShowHint() const { return m_showHint; }
    void setShowHint(bool value);

    // Read-only views of the layout, as of the last paint.
    int FirstVisible() const { return m_firstVisible; }
    const QList<TabSpan> &TabSpans() const { return m_tabSpans; }
    int StripHeight() const { return m_stripHeight; }
    TTalvoScroller *Scroller() const { return m_scroller; }

    bool IsTabEnabled(int index) const;
    // The tab under a point in client coordinates, -1 for none; disabled tabs
    // are not excluded.
    int TabAtPoint(int x, int y) const;
    int TabImageIndex(int index) const;

    QSize sizeHint() const override { return QSize(185, 21); }

    TTabChangeEvent OnChange;
    TNotifyEvent OnClick;
    TDrawTabEvent OnDrawTab;
    TMeasureTabEvent OnMeasureTab;
    TNotifyEvent OnScrollClick;

protected:
    // Raises OnDrawTab. The standard painting does not call it; subclasses
    // and owners may use it to draw tabs of their own.
    virtual void DrawTabItem(QPainter &canvas, const QRect &rect, int index, bool selected);
    // Raises OnMeasureTab; asked for every tab width in owner-draw style.
    virtual void MeasureTabWidth(int index, int &width);

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    friend class TTalvoTabList;

    void captionsChanged();
    void setTabIndexQuietly(int value);
    bool acceptTab(int index);
    void selectAccepted(int index);
    void EnsureSelectedVisible();
    int FitBackwards(int x, int limit, int last);
    int CountFitting(int start, int stop);
    int captionWidth(int index);
    int LayoutTabs(int start, int stop, int first);
    void ScrollerClicked();
    void ShowTabHint(int tab);
    void updateTabHint(const QPoint &pos);
    void paintStrip(QPainter &canvas, int imageHeight, int imageWidth);
    void paintSelectedTab(QPainter &canvas, int tab, const TabSpan &span, int imageHeight);
    void paintUnselectedTab(QPainter &canvas, int tab, const TabSpan &span, int imageHeight,
                            bool first, bool firstOfAll, bool lastOfAll);
    void paintImageAndCaption(QPainter &canvas, QRect textRect, int tab, TalvoImageList *images,
                              const QColor &color, bool bold);
    void regrabShortcuts();

    TTalvoTabSetOptions *m_options;
    TTalvoTabSetMargins *m_margins;
    TTalvoScroller *m_scroller;
    TTalvoTabList m_tabs;
    QStringList m_disabledTabs;
    QStringList m_tabHints;
    QStringList m_indexes;
    QPointer<TalvoImageList> m_images;
    QPointer<TalvoImageList> m_hotImages;
    QList<TabSpan> m_tabSpans;
    QList<int> m_shortcutIds;
    QString m_fallbackHint;
    TTalvoTabSetOrientation m_orientation = toBottom;
    TTalvoTabStyle m_style = tsStandard;
    int m_tabHeight = 20;
    int m_stripHeight = 0;
    int m_tabIndex = -1;
    int m_firstVisible = 0;
    int m_visibleTabs = 0;
    int m_hintTab = -1;
    bool m_autoScroll = true;
    bool m_scrollChangeTab = false;
    bool m_refitPending = false;
    bool m_showHint = true;
};
