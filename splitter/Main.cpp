/*
 * The program's main window: it builds its controls in code, hands what the user picks to a
 * MainModel and shows what the model makes of it. Changes in the trees, the size box and the mode
 * box go to the model; its panelEntered signal leads to EnterPanel, which sets up the pages for no
 * file, a split or a unite, and its changed signal to ShowModel, which fills the panel and ends in
 * UpdateGo. createControls has to run before FormCreate, and there the model is connected before
 * captions and settings fill the boxes. While m_running is set, tree changes are only noted and Go
 * is left alone. FormDestroy writes the window's state back to the settings.
 */
#include "Main.h"

#include "ActivationKeeper.h"
#include "DriveInfo.h"
#include "Engine.h"
#include "EngineText.h"
#include "FileDrop.h"
#include "MainModel.h"
#include "SettingsKey.h"
#include "ShellTree.h"
#include "SizeBoxKeys.h"
#include "SplitHlp.h"
#include "StringTable.h"
#include "TalvoCtrls.h"
#include "TalvoImages.h"
#include "TalvoTabs.h"
#include "WindowChoices.h"
#include "WindowDialogs.h"
#include "WindowPlacement.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QScreen>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

namespace {


// The first item of a block size box's list that is at most max bytes (the largest presets are
// for raw sets only); the last item when none is.
int FirstPresetUpTo(const QComboBox& box, int64_t max)
{
    // Takes the first match in list order, so the order of the list decides. A text ReadBlockSize
    // cannot read is passed over.
    int64_t size = 0;
    for (int i = 0; i < box.count(); ++i) {
        if (ReadBlockSize(box.itemText(i), size) && size <= max)
            return i;
    }
    // For an empty box this is -1, which setCurrentIndex takes as no selection.
    return box.count() - 1;
}

// The role of a block size preset's name ("CD 700 MB") in the size box's list.
constexpr int kPresetNameRole = Qt::UserRole + 1;

// Draws a preset's name after its figure in the size box's list, in the palette's quieter
// text; the box's text is the figure alone.
class PresetNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The base class paints the row's ground, selection and figure, so it has to come first;
        // the name is then drawn over it at the right edge.
        QStyledItemDelegate::paint(painter, option, index);
        const QString name = index.data(kPresetNameRole).toString();
        if (name.isEmpty())
            return;
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        const QColor text = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        // With black text on a white ground each channel becomes 0 * 0.6 + 1 * 0.4 = 0.4, a dark
        // grey. A selected row keeps the highlight's text colour, since Base is not the ground
        // there.
        const QColor base = option.palette.color(group, QPalette::Base);
        // Between the text and its ground: quieter than the figure, readable on light and dark.
        const QColor color = selected ? text
                                      : QColor::fromRgbF(text.redF() * 0.6f + base.redF() * 0.4f,
                                                         text.greenF() * 0.6f + base.greenF() * 0.4f,
                                                         text.blueF() * 0.6f + base.blueF() * 0.4f);
        // The view uses one painter for all rows, so the changed pen must not stay in it.
        painter->save();
        painter->setPen(color);
        const int margin = option.fontMetrics.averageCharWidth();
        painter->drawText(option.rect.adjusted(margin, 0, -margin, 0), Qt::AlignRight | Qt::AlignVCenter, name);
        painter->restore();
    }

    // Adds the name's width and four average characters to the figure's own width. One of the four
    // is the margin paint keeps at the right, the others hold name and figure apart. NamePresets
    // sizes the list from this.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const QString name = index.data(kPresetNameRole).toString();
        if (!name.isEmpty())
            size.rwidth() += option.fontMetrics.horizontalAdvance(name) + 4 * option.fontMetrics.averageCharWidth();
        return size;
    }
};

// The least height a tree keeps on a low screen: a few rows.
constexpr int kLeastTreeHeight = 80;

// LoadBlockPictureIcons loads the icons in this order and m_blockPicture is an index into them, so
// reordering the names changes which picture is shown.
const char* const kBlockIconNames[] = { "MAINICON000", "MAINICON001", "MAINICON002",
                                        "MAINICON003", "MAINICONTVO", "MAINICONDOS" };

} // namespace

// ---------------------------------------------------------------------------------------------

TMainFormTalvoSplit::TMainFormTalvoSplit(TMainFormOptions options, QWidget* parent)
    : QMainWindow(parent)
    , m_options(std::move(options))
{
    // Gaps in the options are filled before FormCreate runs, because it builds the help path and
    // the model from the program folder.
    if (m_options.programFolder.isEmpty())
        m_options.programFolder = QCoreApplication::applicationDirPath();
    // FormCreate and ShowError use the dialogs without a check, so there has to be an object here.
    // A caller may bring its own.
    if (!m_options.dialogs)
        m_options.dialogs = std::make_unique<WindowDialogs>(this);
    setObjectName(QStringLiteral("MainFormTalvoSplit"));
    // FormCreate puts captions, fonts and icons on the controls, so they have to exist first.
    createControls();
    FormCreate();
}

// The child widgets are still alive here, as Qt deletes them only in the base class's destructor.
// FormDestroy needs that: it reads the trees, the boxes and the sort menu.
TMainFormTalvoSplit::~TMainFormTalvoSplit()
{
    FormDestroy();
}

// ----- Controls ------------------------------------------------------------------------------

TTalvoBevel* TMainFormTalvoSplit::createSpacer(QWidget* parent, const char* name)
{
    auto* bevel = new TTalvoBevel(parent);
    bevel->setObjectName(QLatin1String(name));
    bevel->setShape(bsSpacer);
    return bevel;
}

QToolButton* TMainFormTalvoSplit::createToolButton(QWidget* strip, const char* name, int left, int width)
{
    auto* button = new QToolButton(strip);
    button->setObjectName(QLatin1String(name));
    // The left edge is a starting place for most buttons: SetFlatButtons lines them up again from
    // the right. Top and size stay.
    button->setGeometry(left, 4, width, 22);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(QSize(16, 16));
    // Reached with Tab like every other control: the window is used without a mouse too.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

// Builds from the outside in: a row with the two panes in a splitter and the button column, and a
// spacer below it. Menus and shortcuts come last because they attach to buttons and pages the pane
// functions make. The question marks stand until LoadCaptions and the model put in texts.
void TMainFormTalvoSplit::createControls()
{
    // The designed 624 x 423 was drawn for an 8-point font; the desktop's larger default font
    // needs room for the widest row of the information panel.
    resize(720, 460);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);
    auto* outer = new QVBoxLayout(client);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    outer->addLayout(row, 1);

    bvLeft = createSpacer(client, "bvLeft");
    bvLeft->setFixedWidth(6);
    bvBottom = createSpacer(client, "bvBottom");
    bvBottom->setFixedHeight(6);

    paMain = new QWidget(client);
    paMain->setObjectName(QStringLiteral("paMain"));
    auto* mainLayout = new QHBoxLayout(paMain);
    mainLayout->setContentsMargins(0, 0, 0, 0);
    spMain = new QSplitter(Qt::Horizontal, paMain);
    spMain->setObjectName(QStringLiteral("spMain"));
    spMain->setHandleWidth(4);
    spMain->setOpaqueResize(true);
    // A pane cannot be dragged shut; its least size is the limit.
    spMain->setChildrenCollapsible(false);
    mainLayout->addWidget(spMain);
    spMain->addWidget(createSourcePane());
    spMain->addWidget(createTargetPane());
    // These factors matter only after the user has moved the splitter. Until then FormResize sets
    // both widths itself.
    spMain->setStretchFactor(0, 1);
    spMain->setStretchFactor(1, 0);
    connect(spMain, &QSplitter::splitterMoved, this, [this] { spMainMoved(); });

    paMainButtons = new QWidget(client);
    paMainButtons->setObjectName(QStringLiteral("paMainButtons"));
    paMainButtons->setFixedWidth(100);
    createButtonColumn(paMainButtons);

    row->addWidget(bvLeft);
    row->addWidget(paMain, 1);
    row->addWidget(paMainButtons);
    outer->addWidget(bvBottom);

    SortPopupMenu = new QMenu(this);
    SortPopupMenu->setObjectName(QStringLiteral("SortPopupMenu"));
    auto* sortGroup = new QActionGroup(SortPopupMenu);
    const char* const sortNames[] = { "item_SortByName", "item_SortByType", "item_SortBySize",
                                      "item_SortByDate" };
    // Pointers to the members, so the loop can fill them. The order must match sortNames and the
    // sort types used in ApplySettings and item_SortByDateClick.
    QAction** sortItems[] = { &item_SortByName, &item_SortByType, &item_SortBySize, &item_SortByDate };
    for (int i = 0; i < 4; ++i) {
        QAction* item = SortPopupMenu->addAction(QStringLiteral("?"));
        item->setObjectName(QLatin1String(sortNames[i]));
        item->setCheckable(true);
        // The numbers 1 to 4 are what FormDestroy saves as SortMode; less one, they index the sort
        // types.
        item->setData(i + 1);
        sortGroup->addAction(item);
        *sortItems[i] = item;
    }
    item_SortByName->setChecked(true);
    // triggered is raised when the user picks an item, not by setChecked, so ApplySettings can
    // tick an item without coming through here.
    connect(sortGroup, &QActionGroup::triggered, this, [this](QAction* item) { item_SortByDateClick(item); });
    btnSortOrder->setMenu(SortPopupMenu);
    // The button's face turns the order round, and only its arrow opens the menu.
    btnSortOrder->setPopupMode(QToolButton::MenuButtonPopup);
    connect(btnSortOrder, &QToolButton::clicked, this, [this] { btnSortOrderClick(); });

    WhatsThisPopupMenu = new QMenu(this);
    WhatsThisPopupMenu->setObjectName(QStringLiteral("WhatsThisPopupMenu"));
    WhatsThis1 = WhatsThisPopupMenu->addAction(QStringLiteral("?"));
    WhatsThis1->setObjectName(QStringLiteral("WhatsThis1"));

    pmSourceFavorites = new QMenu(this);
    pmSourceFavorites->setObjectName(QStringLiteral("pmSourceFavorites"));
    btnSourceFavorites->setMenu(pmSourceFavorites);
    // The button has no action of its own, so a click anywhere on it opens the list.
    btnSourceFavorites->setPopupMode(QToolButton::InstantPopup);
    pmTargetFavorites = new QMenu(this);
    pmTargetFavorites->setObjectName(QStringLiteral("pmTargetFavorites"));
    btnTargetFavorites->setMenu(pmTargetFavorites);
    btnTargetFavorites->setPopupMode(QToolButton::InstantPopup);

    RxPopupMenu1 = new QMenu(this);
    RxPopupMenu1->setObjectName(QStringLiteral("RxPopupMenu1"));
    item_Load = RxPopupMenu1->addAction(QStringLiteral("?"));
    item_Load->setObjectName(QStringLiteral("item_Load"));
    item_Save = RxPopupMenu1->addAction(QStringLiteral("?"));
    item_Save->setObjectName(QStringLiteral("item_Save"));
    N1 = RxPopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    item_Clear = RxPopupMenu1->addAction(QStringLiteral("?"));
    item_Clear->setObjectName(QStringLiteral("item_Clear"));
    // Replaces the editor's built-in menu with the load, save and clear menu. The position comes
    // in the editor's coordinates and is mapped to the screen for exec.
    edComment->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edComment, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { RxPopupMenu1->exec(edComment->mapToGlobal(pos)); });
    // These hook onto controls made above, so the panes have to exist by now; ConnectLocations,
    // for one, lays its two lines over the top strips.
    ConnectComment();
    ConnectHelp();
    ConnectLocations();
    new ActivationKeeper(this);
    connect(btnTargetNewFolder, &QToolButton::clicked, this, [this] { btnTargetNewFolderClick(); });

    // The pages under the source tree, as in a tabbed dialog: Ctrl+Tab and Ctrl+Shift+Tab, or
    // Alt with a tab's underlined letter; the page's first control takes the focus.
    for (const auto& [keys, step] : { std::pair { QKeySequence(Qt::CTRL | Qt::Key_Tab), 1 },
                                      std::pair { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1 },
                                      std::pair { QKeySequence(Qt::CTRL | Qt::Key_Backtab), -1 } }) {
        // Tab pressed with Shift reaches Qt as Backtab, and Shift may or may not be counted among
        // its modifiers, which is why the step back is listed twice.
        auto* shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        // step is a structured binding, so it is copied under its own name; the lambda outlives
        // the loop and could not use a reference.
        connect(shortcut, &QShortcut::activated, this, [this, step = step] { SwitchPage(step); });
    }
    // eventFilter waits for the tab set's Shortcut event, to move the focus into the page whose
    // letter was pressed.
    ftsSplitParams->installEventFilter(this);

    // The window previews this key wherever the focus is.
    auto* shiftF12 = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F12), this);
    shiftF12->setContext(Qt::WindowShortcut);
    connect(shiftF12, &QShortcut::activated, this, [this] { ShiftF12(); });
}

void TMainFormTalvoSplit::createButtonColumn(QWidget* parent)
{
    // The tops are the designed ones. PlaceButtons sets them anew below Go, together with the size
    // the captions need.
    auto makeButton = [parent](const char* name, int top) {
        auto* button = new QPushButton(QStringLiteral("???"), parent);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(8, top, 85, 23);
        return button;
    };
    btnGo = makeButton("btnGo", 30);
    btnGo->hide();
    // Verify shares its starting place with Settings. It begins hidden, and PlaceButtons moves the
    // others down when it shows.
    btnVerify = makeButton("btnVerify", 61);
    btnVerify->hide();
    btnSettings = makeButton("btnSettings", 61);
    btnHelp = makeButton("btnHelp", 92);
    btnAbout = makeButton("btnAbout", 123);
    btnClose = makeButton("btnClose", 154);
    connect(btnGo, &QPushButton::clicked, this, [this] { btnGoClick(); });
    connect(btnVerify, &QPushButton::clicked, this, [this] { btnVerifyClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btnSettings, &QPushButton::clicked, this, [this] { btnSettingsClick(); });
    connect(btnAbout, &QPushButton::clicked, this, [this] { btnAboutClick(); });

    ffpbPB = new QWidget(parent);
    ffpbPB->setObjectName(QStringLiteral("ffpbPB"));
    ffpbPB->setGeometry(34, 0, 32, 32);
    // This widget has no paint code of its own: eventFilter catches its Paint event and calls
    // ffpbPBPaint. The filter on the column keeps it at the bottom when the column's height
    // changes.
    ffpbPB->installEventFilter(this);
    parent->installEventFilter(this);
}

QWidget* TMainFormTalvoSplit::createSourcePane()
{
    paMainSourceBG = new QWidget;
    paMainSourceBG->setObjectName(QStringLiteral("paMainSourceBG"));
    // The filters on the pane and its top strip let eventFilter follow their size: the boxes
    // stretch with the tree, and the tool buttons stay at the strip's right end.
    paMainSourceBG->installEventFilter(this);
    auto* paneLayout = new QHBoxLayout(paMainSourceBG);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    paneLayout->addLayout(column, 1);
    bvMainSourceBG = createSpacer(paMainSourceBG, "bvMainSourceBG");
    bvMainSourceBG->setFixedWidth(2);
    paneLayout->addWidget(bvMainSourceBG);

    paSourceTopBG = new QWidget(paMainSourceBG);
    paSourceTopBG->setObjectName(QStringLiteral("paSourceTopBG"));
    paSourceTopBG->setFixedHeight(30);
    paSourceTopBG->installEventFilter(this);
    laSourceData = new QLabel(QStringLiteral("???"), paSourceTopBG);
    laSourceData->setObjectName(QStringLiteral("laSourceData"));
    laSourceData->move(0, 8);
    paSourceButtons = new QWidget(paSourceTopBG);
    paSourceButtons->setObjectName(QStringLiteral("paSourceButtons"));
    paSourceButtons->resize(124, 30);
    btnSourceDesktop = createToolButton(paSourceButtons, "btnSourceDesktop", 0, 24);
    btnSortOrder = createToolButton(paSourceButtons, "btnSortOrder", 30, 35);
    btnSourceFavorites = createToolButton(paSourceButtons, "btnSourceFavorites", 69, 31);
    btnSourceAddToFavorites = createToolButton(paSourceButtons, "btnSourceAddToFavorites", 100, 24);
    connect(btnSourceDesktop, &QToolButton::clicked, this, [this] { btnSourceDesktopClick(); });

    shtSourceData = new ShellTree(paMainSourceBG);
    shtSourceData->setObjectName(QStringLiteral("shtSourceData"));
    shtSourceData->setMinimumSize(251, 228);
    // A source is a file, so this tree lists files; the target tree lists folders only.
    shtSourceData->setShowFiles(true);
    shtSourceData->installEventFilter(this);
    // The caption's underlined letter moves the focus to the tree.
    laSourceData->setBuddy(shtSourceData);
    connect(shtSourceData, &ShellTree::pathChanged, this, [this] { shtSourceDataChange(); });

    TalvoBevel2 = createSpacer(paMainSourceBG, "TalvoBevel2");
    TalvoBevel2->setFixedHeight(9);

    Notebook1 = new QStackedWidget(paMainSourceBG);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    Notebook1->setFixedHeight(99);
    // The order of the pages has to match the order of the tabs: SelectTab and ftsSplitParamsClick
    // use one index for both, and FocusPage and paSourceBGResize count on it too.
    Notebook1->addWidget(createParametersPage());
    Notebook1->addWidget(createCommentPage());
    Notebook1->addWidget(createAdditionalPage());

    TalvoBevel1 = createSpacer(paMainSourceBG, "TalvoBevel1");
    TalvoBevel1->setFixedHeight(1);

    ftsSplitParams = new TTalvoTabSet(paMainSourceBG);
    ftsSplitParams->setObjectName(QStringLiteral("ftsSplitParams"));
    ftsSplitParams->setFixedHeight(23);
    ftsSplitParams->Options()->setFlatStyle(fsFullFlat);
    ftsSplitParams->Options()->setBorderStyle(bvLowered);
    ftsSplitParams->Options()->setBoldSelectedTab(false);
    ftsSplitParams->Options()->setRoundedCorners(false);
    ftsSplitParams->setTabHeight(18);
    ftsSplitParams->setTabs({ QStringLiteral("?"), QStringLiteral("??"), QStringLiteral("???") });
    ftsSplitParams->OnClick = [this](QObject*) { ftsSplitParamsClick(); };

    column->addWidget(paSourceTopBG);
    // The tree alone has a stretch factor, so it takes the height the fixed parts leave.
    column->addWidget(shtSourceData, 1);
    column->addWidget(TalvoBevel2);
    column->addWidget(Notebook1);
    column->addWidget(TalvoBevel1);
    column->addWidget(ftsSplitParams);
    return paMainSourceBG;
}

QWidget* TMainFormTalvoSplit::createParametersPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pgParameters"));
    auto* bevel = new TTalvoBevel(page);
    bevel->setObjectName(QStringLiteral("bvParameters"));
    bevel->setShape(bsBottomLine);
    bevel->setGeometry(0, 0, 250, 32);

    // Makes one row and hands its caption and box back through the references. The caption is
    // centred on the box: for a box 24 high and a caption 14 high it starts (24 - 14) / 2 = 5
    // below the box's top. The boxes' left edges are set in LoadCaptions, when the caption widths
    // are known.
    auto makeRow = [page](const char* labelName, const char* comboName, int top, bool editable,
                          QLabel*& label, QComboBox*& combo) {
        label = new QLabel(QStringLiteral("???"), page);
        label->setObjectName(QLatin1String(labelName));
        combo = new QComboBox(page);
        combo->setObjectName(QLatin1String(comboName));
        combo->setEditable(editable);
        combo->setMaxVisibleItems(10);
        // Otherwise Enter in the size box would add the typed text to the list of presets.
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->adjustSize();
        const int comboTop = top - 3;
        combo->move(0, comboTop);
        label->adjustSize();
        label->move(0, comboTop + std::max(0, (combo->height() - label->height()) / 2));
        label->setBuddy(combo);
    };
    makeRow("laFilter", "cbFilter", 3, false, laFilter, cbFilter);
    makeRow("laBlockSize", "cbBytes", 44, true, laBlockSize, cbBytes);
    makeRow("laMode", "cbMode", 75, false, laMode, cbMode);

    connect(cbFilter, &QComboBox::activated, this, [this] { cbFilterChange(); });
    // activated is raised only by the user's own pick. Changes the program makes reach the model
    // through the signals connected in ConnectModel.
    connect(cbBytes, &QComboBox::activated, this, [this] { cbBytesClick(); });
    // In an editable box, keys and focus partly land on its inner line edit, so both are watched.
    cbBytes->installEventFilter(this);
    cbBytes->lineEdit()->installEventFilter(this);
    return page;
}

QWidget* TMainFormTalvoSplit::createCommentPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pgComment"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    edComment = new QPlainTextEdit(page);
    edComment->setObjectName(QStringLiteral("edComment"));
    // With the bar always there, the width of the text does not jump when the comment outgrows the
    // page.
    edComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves on to the next control instead of being typed, so the keyboard can leave the page.
    edComment->setTabChangesFocus(true);
    layout->addWidget(edComment);
    connect(edComment, &QPlainTextEdit::textChanged, this, [this] { edCommentChange(); });
    return page;
}

QWidget* TMainFormTalvoSplit::createAdditionalPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pgAdditional"));
    auto* bevel = new TTalvoBevel(page);
    bevel->setObjectName(QStringLiteral("bvAdditional"));
    bevel->setShape(bsTopLine);
    bevel->setGeometry(0, 0, 250, 9);
    cbDel = new QCheckBox(QStringLiteral("???"), page);
    cbDel->setObjectName(QStringLiteral("cbDel"));
    cbDel->move(0, 9);
    // One box serves both kinds of run: the tick goes to the flag of the kind the panel stands in.
    // EnterPanel clears the box and both flags when the kind changes.
    connect(cbDel, &QCheckBox::toggled, this, [this](bool checked) {
        (m_panelKind == PanelKind::Unite ? m_deleteBlocksAfterUnite : m_deleteSourceAfterSplit) = checked;
    });
    cbBAT = new QCheckBox(QStringLiteral("???"), page);
    cbBAT->setObjectName(QStringLiteral("cbBAT"));
    cbBAT->move(0, 31);
    cbCRC = new QCheckBox(QStringLiteral("???"), page);
    cbCRC->setObjectName(QStringLiteral("cbCRC"));
    cbCRC->move(0, 53);
    laRecovery = new QLabel(QStringLiteral("???"), page);
    laRecovery->setObjectName(QStringLiteral("laRecovery"));
    laRecovery->move(2, 80);
    seRecovery = new QSpinBox(page);
    seRecovery->setObjectName(QStringLiteral("seRecovery"));
    // Qt shows a spin box's special text at the least value, so 0 appears as the text for no
    // recovery data set in LoadCaptions.
    seRecovery->setRange(0, 100);
    seRecovery->setSuffix(QStringLiteral(" %"));
    laRecovery->setBuddy(seRecovery);
    // The percentage only affects the recovery line, so the rest of the panel is not worked out
    // again.
    connect(seRecovery, &QSpinBox::valueChanged, this, [this] { ShowRecoveryLine(); });
    return page;
}

// The counterpart of createSourcePane: top strip, tree, information panel and progress bar in one
// column, with the tree taking the spare height.
QWidget* TMainFormTalvoSplit::createTargetPane()
{
    paMainTargetBG = new QWidget;
    paMainTargetBG->setObjectName(QStringLiteral("paMainTargetBG"));
    auto* paneLayout = new QHBoxLayout(paMainTargetBG);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(0);
    TalvoBevel5 = createSpacer(paMainTargetBG, "TalvoBevel5");
    TalvoBevel5->setFixedWidth(2);
    paneLayout->addWidget(TalvoBevel5);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    paneLayout->addLayout(column, 1);

    paTargetTopBG = new QWidget(paMainTargetBG);
    paTargetTopBG->setObjectName(QStringLiteral("paTargetTopBG"));
    paTargetTopBG->setFixedHeight(30);
    paTargetTopBG->installEventFilter(this);
    laTargetData = new QLabel(QStringLiteral("???"), paTargetTopBG);
    laTargetData->setObjectName(QStringLiteral("laTargetData"));
    laTargetData->move(0, 8);
    paTargetButtons = new QWidget(paTargetTopBG);
    paTargetButtons->setObjectName(QStringLiteral("paTargetButtons"));
    paTargetButtons->resize(145, 30);
    btnTargetDesktop = createToolButton(paTargetButtons, "btnTargetDesktop", 0, 24);
    btnTargetNewFolder = createToolButton(paTargetButtons, "btnTargetNewFolder", 30, 24);
    btnTargetFavorites = createToolButton(paTargetButtons, "btnTargetFavorites", 60, 31);
    btnTargetAddToFavorites = createToolButton(paTargetButtons, "btnTargetAddToFavorites", 91, 24);
    btnHelpWhatsThis = createToolButton(paTargetButtons, "btnHelpWhatsThis", 121, 24);
    // The button stays pressed, as a sign of a mode that is on or off.
    btnHelpWhatsThis->setCheckable(true);
    connect(btnTargetDesktop, &QToolButton::clicked, this, [this] { btnTargetDesktopClick(); });

    shtTargetData = new ShellTree(paMainTargetBG);
    shtTargetData->setObjectName(QStringLiteral("shtTargetData"));
    shtTargetData->setMinimumSize(251, 228);
    shtTargetData->setShowFiles(false);
    shtTargetData->installEventFilter(this);
    laTargetData->setBuddy(shtTargetData);
    connect(shtTargetData, &ShellTree::pathChanged, this, [this] { shtTargetDataChange(); });

    TalvoBevel7 = createSpacer(paMainTargetBG, "TalvoBevel7");
    TalvoBevel7->setFixedHeight(9);

    pnl_Info = new QWidget(paMainTargetBG);
    pnl_Info->setObjectName(QStringLiteral("pnl_Info"));
    // The six rows end at 6 + 16 * 6 = 102. The two text lines added are for laGoReason, laInto or
    // laProgress, which share the place under the rows.
    pnl_Info->setFixedHeight(107 + 2 * pnl_Info->fontMetrics().lineSpacing());
    pnl_Info->installEventFilter(this);
    createInfoPanel(pnl_Info);

    TalvoBevel6 = createSpacer(paMainTargetBG, "TalvoBevel6");
    TalvoBevel6->setFixedHeight(3);

    ProgressBar1 = new QProgressBar(paMainTargetBG);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedHeight(13);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    column->addWidget(paTargetTopBG);
    column->addWidget(shtTargetData, 1);
    column->addWidget(TalvoBevel7);
    column->addWidget(pnl_Info);
    column->addWidget(TalvoBevel6);
    column->addWidget(ProgressBar1);
    return paMainTargetBG;
}

void TMainFormTalvoSplit::createInfoPanel(QWidget* parent)
{
    // A lowered outer edge around a raised inner one.
    auto* outer = new TTalvoBevel(parent);
    outer->setObjectName(QStringLiteral("pnl_InfoOuter"));
    outer->setShape(bsBox);
    outer->setStyle(bsLowered);
    auto* inner = new TTalvoBevel(parent);
    inner->setObjectName(QStringLiteral("pnl_InfoInner"));
    inner->setShape(bsBox);
    inner->setStyle(bsRaised);
    inner->Margins()->setLeft(1);
    inner->Margins()->setTop(1);
    inner->Margins()->setRight(1);
    inner->Margins()->setBottom(1);

    auto makeLabel = [parent](const char* name) {
        auto* label = new QLabel(QStringLiteral("?"), parent);
        label->setObjectName(QLatin1String(name));
        return label;
    };
    // captions[i] and values[i] make up row i. The same order is written out in pnl_InfoResize,
    // ShowRow and ShowModel, and all of them have to agree.
    QLabel** captions[] = { &laTotalBlocks, &laTotalSize, &Label1, &laParam4, &laParam5, &laParam6 };
    QLabel** values[] = { &laTotalBlocksCount, &laTotalSizeValue, &laExt, &laParam4Value,
                          &laParam5Value, &laParam6Value };
    const char* const captionNames[] = { "laTotalBlocks", "laTotalSize", "Label1", "laParam4",
                                         "laParam5", "laParam6" };
    const char* const valueNames[] = { "laTotalBlocksCount", "laTotalSizeValue", "laExt",
                                       "laParam4Value", "laParam5Value", "laParam6Value" };
    // Rows are 16 apart from y 6, so the third lies at 6 + 16 * 2 = 38. The values' left edge of
    // 100 holds until pnl_InfoResize aligns them on the right.
    for (int i = 0; i < 6; ++i) {
        *captions[i] = makeLabel(captionNames[i]);
        (*captions[i])->move(7, 6 + 16 * i);
        *values[i] = makeLabel(valueNames[i]);
        (*values[i])->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        (*values[i])->move(100, 6 + 16 * i);
    }
    laNoFile = makeLabel("laNoFile");
    // Disabled only to be drawn in the palette's grey.
    laNoFile->setEnabled(false);
    laNoFile->hide();
    // Below the six rows: why Go is hidden, in up to two lines.
    laGoReason = makeLabel("laGoReason");
    laGoReason->setWordWrap(true);
    laGoReason->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    laGoReason->move(7, 6 + 16 * 6);
    laGoReason->hide();
    // Where Go's files go, in the reason's place: a Go that shows has no reason to give.
    laInto = makeLabel("laInto");
    laInto->setWordWrap(true);
    laInto->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    laInto->move(7, 6 + 16 * 6);
    laInto->hide();
    laRecoveryRow = makeLabel("laRecoveryRow");
    laRecoveryRow->hide();
    laProgress = makeLabel("laProgress");
    laProgress->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    laProgress->move(7, 6 + 16 * 6);
    laProgress->hide();
    edFileToCreate = new QLineEdit(parent);
    edFileToCreate->setObjectName(QStringLiteral("edFileToCreate"));
    edFileToCreate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edFileToCreate->setFixedHeight(18);
    edFileToCreate->setToolTip(LoadStr(Str::FileToCreateTip));
    // Takes the place of laExt in the third row, at 37, one pixel above the labels, since the box
    // is taller than they are.
    edFileToCreate->move(100, 6 + 16 * 2 - 1);
    edFileToCreate->hide();
    // textEdited comes from typing only. When ShowModel puts in the model's own name, nothing is
    // sent back to the model.
    connect(edFileToCreate, &QLineEdit::textEdited, this, [this](const QString& name) { m_model->setNameToCreate(name); });
}

// ----- Life cycle ----------------------------------------------------------------------------

void TMainFormTalvoSplit::FormCreate()
{
    // The caption is the application title.
    m_applicationTitle = LoadStr(Str::AppTitle);
    setWindowTitle(m_applicationTitle);
    setWindowIcon(TalvoIcon(QStringLiteral("MAINICON")));
    // The help book beside the program.
    m_helpFile = QDir(m_options.programFolder).filePath(QStringLiteral("talvosplit.hlp"));
    m_operation = 0;
    // Both trees in the desktop's item font.
    const QFont treeFont = QApplication::font("QAbstractItemView");
    // Set before the trees are filled and shown, so that their rows are measured with the right
    // font from the start.
    shtSourceData->setFont(treeFont);
    shtTargetData->setFont(treeFont);
    m_sourceFavorites.clear();
    m_targetFavorites.clear();
    // Created and connected before the boxes get their items: the changes this causes in cbBytes
    // and cbMode already have to reach the model.
    m_model = new MainModel(m_options.programFolder, this);
    ConnectModel();
    QStringList sizes;
    FillBlockSizes(sizes, false);
    cbBytes->addItems(sizes);
    // Comes before the settings, because it fills cbMode and ApplyChoices below picks an entry
    // from it.
    LoadCaptions();
    // An empty settingsFile means the default place of SettingsKey. LoadFilters makes the same
    // choice.
    m_settings = m_options.settingsFile.isEmpty() ? std::make_unique<SettingsKey>()
                                                  : std::make_unique<SettingsKey>(m_options.settingsFile);
    ApplySettings();
    RestoreAssociations();
    NamePresets();
    // The block size, mode and checksum choice last used here, else the settings' defaults.
    ApplyChoices(StartChoices(*m_settings));
    // Collected after ApplyChoices, so the list given to the model also holds a size that
    // ApplyBlockSize had to insert.
    QStringList presets;
    for (int i = 0; i < cbBytes->count(); ++i)
        presets << cbBytes->itemText(i);
    m_model->setPresetSizes(presets);
    EnsureAllFilesFilter();
    m_runner = new RunController(*m_options.dialogs, this);
    // The position has 64 bits and the bar's value is an int, so it is capped rather than wrapped
    // round to a negative number.
    connect(m_runner, &RunController::progress, this,
            [this](qint64 position) { ProgressBar1->setValue(int(std::min<qint64>(position, INT_MAX))); });
    connect(m_runner, &RunController::blockStarted, this, [this](qint64 block) {
        SetBlockPicture(block);
        m_progress.setBlock(block);
        ShowProgress();
    });
    // The clock counts milliseconds and m_progress takes seconds, so 2500 is passed as 2.5.
    connect(m_runner, &RunController::bytesDone, this, [this](qint64 bytes) {
        m_progress.setDone(bytes, double(m_runClock.elapsed()) / 1000.0);
        ShowProgress();
    });
    CreateDropTarget();
    // Comes after ApplySettings has restored the sort, because it ends by putting the matching
    // picture on the sort button.
    LoadToolImages();
    ConnectFavorites();
    BuildSourceFavorites();
    BuildTargetFavorites();
    LoadBlockPictureIcons();
    // Both trees at the drives folder, or at the folders they showed when the window last
    // closed; the change handlers put up the no-file state.
    shtSourceData->selectDrivesFolder(true);
    shtTargetData->selectDrivesFolder(true);
    RestoreFolders();
    // Called directly, since RestoreFolders may leave a tree where it is and the panel must not
    // depend on a pathChanged signal having come.
    shtSourceDataChange();
    shtTargetDataChange();
}

// Does its work once, on the first activation, and takes the source tree to the file given at the
// start. It runs after FormCreate and so overrides the restored folder.
void TMainFormTalvoSplit::FormActivate()
{
    if (!m_firstActivation)
        return;
    // Cleared before anything else, so a later activation never pulls the tree away from what the
    // user has selected since.
    m_firstActivation = false;
    const QString file = m_options.fileToSelect;
    // A relative name is taken from the current folder, and the tree gets the absolute path. A
    // name that is no existing file is ignored.
    if (!file.isEmpty() && QFileInfo(file).isFile())
        shtSourceData->setPath(QFileInfo(file).absoluteFilePath());
}

void TMainFormTalvoSplit::FormDestroy()
{
    // From here on the trees' change handlers return at once, so the teardown cannot set the model
    // to work.
    m_destroying = true;
    setAcceptDrops(false);
    m_helpHook.reset();
    // Ends the mode if the window closes while it is on, so it is not left behind.
    if (m_whatsThisMode)
        help_WhatsThis2Execute();
    if (m_settings) {
        const QString section = QStringLiteral("MainWindow");
        const bool maximized = isMaximized();
        // A maximized window has the size of the screen. Its earlier figures stay in the settings,
        // so the next start still knows the normal size and place.
        if (!maximized) {
            m_settings->WriteInteger(section, QStringLiteral("Left"), x());
            m_settings->WriteInteger(section, QStringLiteral("Top"), y());
            m_settings->WriteInteger(section, QStringLiteral("Height"), height());
            m_settings->WriteInteger(section, QStringLiteral("Width"), width());
        }
        m_settings->WriteBool(section, QStringLiteral("Maximized"), maximized);
        StoreFolders();
        StoreChoices(*m_settings, CurrentChoices());
        m_settings->WriteString(QStringLiteral("SourceData"), QStringLiteral("Favorites"),
                                FavoritesToText(m_sourceFavorites));
        m_settings->WriteString(QStringLiteral("TargetData"), QStringLiteral("Favorites"),
                                FavoritesToText(m_targetFavorites));
        // The group is reached through the menu's first item. The number stored is the item's
        // data, 1 to 4, as ApplySettings expects it.
        QAction* checked = SortPopupMenu->actions().value(0)->actionGroup()->checkedAction();
        if (checked)
            m_settings->WriteInteger(section, QStringLiteral("SortMode"), checked->data().toInt());
        // 0 for ascending and 1 for descending; ApplySettings reads them the same way.
        m_settings->WriteInteger(section, QStringLiteral("SortType"),
                                 shtSourceData->sortOrder() == Qt::AscendingOrder ? 0 : 1);
    }
    // Released only after the last write above.
    m_settings.reset();
    m_sourceFavorites.clear();
    m_targetFavorites.clear();
    m_blockIcons.clear();
    cbFilter->clear();
}

bool TMainFormTalvoSplit::event(QEvent* event)
{
    // A window manager that keeps the focus elsewhere (or none at all) may never activate the
    // window; its first showing then counts as the first activation.
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    else if (event->type() == QEvent::Show && m_firstActivation)
        QTimer::singleShot(0, this, [this] { FormActivate(); });
    // Done once, on the first showing, and from a zero timer so that it runs after the show event
    // has been handled.
    if (event->type() == QEvent::Show && !m_fittedToScreen) {
        m_fittedToScreen = true;
        QTimer::singleShot(0, this, [this] { FitTreesToScreen(); });
    }
    return QMainWindow::event(event);
}

void TMainFormTalvoSplit::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

// Lowers the trees' least heights when the window with its frame is higher than the free part of
// the screen, then shrinks the window by the same amount. A maximized window is left alone.
void TMainFormTalvoSplit::FitTreesToScreen()
{
    const QScreen* shown = screen();
    if (!shown || isMaximized())
        return;
    // On a screen too low for the window with its trees at their designed least (a large scale,
    // a small screen) the trees give up height, so that the window fits whole, its bars shown.
    const QMargins frame = AssumedWindowFrame(*this);
    // For example, a window 740 high with a frame of 30 above and 2 below on a screen with 700
    // free gives 740 + 32 - 700 = 72. A tree's least height of 228 then becomes 156.
    const int excess = height() + frame.top() + frame.bottom() - shown->availableGeometry().height();
    if (excess > 0) {
        // The trees stand side by side, so each gives up the whole excess and not half of it. None
        // goes below kLeastTreeHeight, even if the window then stays too high.
        for (ShellTree* tree : { shtSourceData, shtTargetData })
            tree->setMinimumHeight(std::max(kLeastTreeHeight, tree->minimumHeight() - excess));
        // Each layout from the trees up takes their new least height before the window shrinks.
        for (QWidget* holder : { paMainSourceBG, paMainTargetBG, paMain, centralWidget() })
            holder->layout()->activate();
        // The window's own layout is last. Until it has the new least height, resize would be held
        // at the old one.
        layout()->activate();
        resize(width(), height() - excess);
    }
    // Shown, the window's frame is known (or taken as a title bar and borders): the frame, its
    // title bar too, lies on the screen.
    FitOnScreens(*this, true);
}

void TMainFormTalvoSplit::FormResize()
{
    // Shares the width evenly until the user drags the splitter. A window 720 wide with a column
    // of 100, a left edge of 6 and a handle of 4 leaves 610, so 305 for each pane. An odd pixel
    // goes to the source.
    if (!m_splitterMoved) {
        const int panes = width() - paMainButtons->width() - bvLeft->width() - spMain->handleWidth();
        const int target = panes / 2;
        spMain->setSizes({ panes - target, target });
    }
    // Keeps its x and sits on the bottom of the button column.
    ffpbPB->move(ffpbPB->x(), paMainButtons->height() - ffpbPB->height());
}

// Qt raises splitterMoved when the handle is dragged, not for setSizes, so FormResize does not set
// this flag by its own work.
void TMainFormTalvoSplit::spMainMoved()
{
    m_splitterMoved = true;
}

// Restores place, size, favourites and sort order. A value that was never stored leaves the window
// as it is or takes the default given here.
void TMainFormTalvoSplit::ApplySettings()
{
    const QString window = QStringLiteral("MainWindow");
    int left = x();
    int top = y();
    // Without a stored place the window is not moved at all, which leaves placing it to the window
    // manager.
    if (m_settings->ValueExists(window, QStringLiteral("Left")) || m_settings->ValueExists(window, QStringLiteral("Top"))) {
        left = m_settings->ReadInteger(window, QStringLiteral("Left"), left);
        top = m_settings->ReadInteger(window, QStringLiteral("Top"), top);
        move(left, top);
    }
    const int h = m_settings->ReadInteger(window, QStringLiteral("Height"), height());
    const int w = m_settings->ReadInteger(window, QStringLiteral("Width"), width());
    resize(w, h);
    // A place saved on another screen, or at another font size, is brought onto a screen there is.
    FitOnScreens(*this, m_settings->ValueExists(window, QStringLiteral("Left"))
                            || m_settings->ValueExists(window, QStringLiteral("Top")));
    // Comes after the normal place and size, so that leaving the maximized state returns to them.
    if (m_settings->ReadBool(window, QStringLiteral("Maximized"), false))
        setWindowState(windowState() | Qt::WindowMaximized);

    m_sourceFavorites = FavoritesFromText(m_settings->ReadString(QStringLiteral("SourceData"), QStringLiteral("Favorites"), {}));
    m_targetFavorites = FavoritesFromText(m_settings->ReadString(QStringLiteral("TargetData"), QStringLiteral("Favorites"), {}));

    int sortMode = m_settings->ReadInteger(window, QStringLiteral("SortMode"), 1);
    // The stored number may be anything. Outside 1 to 4 it would index past the four items below,
    // so it falls back to sorting by name.
    if (sortMode < 1 || sortMode > 4)
        sortMode = 1;
    const QList<QAction*> sortItems = { item_SortByName, item_SortByType, item_SortBySize, item_SortByDate };
    // Ticking the item does not sort, since only triggered is connected; the sort type is
    // therefore set separately.
    sortItems[sortMode - 1]->setChecked(true);
    const ShellTree::SortType types[] = { ShellTree::SortType::Name, ShellTree::SortType::Type,
                                          ShellTree::SortType::Size, ShellTree::SortType::Date };
    shtSourceData->setSortType(types[sortMode - 1]);
    // 0 is the order that reads A to Z, the picture "TB_AZ".
    const int sortType = m_settings->ReadInteger(window, QStringLiteral("SortType"), 0);
    shtSourceData->setSortOrder(sortType == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    ApplyViewSettings();
}

// Reads the options afresh and gives both trees the same ones, so a call after the settings have
// changed is enough to show them.
void TMainFormTalvoSplit::ApplyViewSettings()
{
    const QString settings = QStringLiteral("Settings");
    const bool virtualFolders = m_settings->ReadBool(settings, QStringLiteral("ShowVirtualFolders"), false);
    shtSourceData->setShowVirtualFolders(virtualFolders);
    shtTargetData->setShowVirtualFolders(virtualFolders);
    const bool hidden = m_settings->ReadBool(settings, QStringLiteral("ShowHiddenFiles"), true);
    shtSourceData->setShowHidden(hidden);
    shtTargetData->setShowHidden(hidden);
    const bool hotTrack = m_settings->ReadBool(settings, QStringLiteral("HotTrack"), false);
    shtSourceData->setHotTracking(hotTrack);
    shtTargetData->setHotTracking(hotTrack);
    SetFlatButtons(m_settings->ReadBool(settings, QStringLiteral("FlatBtns"), true));
}

// Gives each preset its name and makes the list wide enough. It can run again whenever the list
// changes: the delegate is installed once, and the names are set anew for all items.
void TMainFormTalvoSplit::NamePresets()
{
    if (!cbBytes->itemDelegate() || !dynamic_cast<PresetNameDelegate*>(cbBytes->itemDelegate()))
        cbBytes->setItemDelegate(new PresetNameDelegate(cbBytes));
    int widest = 0;
    QStyleOptionViewItem option;
    // Takes the font and style from the list and not from the window, since the names are measured
    // and drawn there.
    option.initFrom(cbBytes->view());
    for (int i = 0; i < cbBytes->count(); ++i) {
        int64_t size = 0;
        // An item that cannot be read as a size gets an empty name, which the delegate leaves out.
        const QString name = ReadBlockSize(cbBytes->itemText(i), size) ? BlockSizeName(size) : QString();
        cbBytes->setItemData(i, name, kPresetNameRole);
        widest = std::max(widest, cbBytes->itemDelegate()->sizeHint(option, cbBytes->model()->index(i, 0)).width());
    }
    // The list may be wider than the box, so that each name shows whole.
    cbBytes->view()->setMinimumWidth(widest + cbBytes->view()->verticalScrollBar()->sizeHint().width());
}

// Puts a stored size into the box. A plain size is shown formatted, and added at the top of the
// list if it is not there; a number of pieces such as "pieces:5" stays as written. Empty or
// unreadable text selects the first preset of at most kMaxHeaderBlockSize.
void TMainFormTalvoSplit::ApplyBlockSize(const QString& text)
{
    int64_t size = 0;
    if (text.isEmpty() || !ReadBlockSize(text, size)) {
        BlockSizeChoice choice;
        if (!text.isEmpty() && ReadBlockSizeChoice(text, choice) && choice.pieces > 0)
            cbBytes->setEditText(text);
        else
            cbBytes->setCurrentIndex(FirstPresetUpTo(*cbBytes, kMaxHeaderBlockSize));
        return;
    }
    const QString formatted = FormatNumber(size);
    if (cbBytes->findText(formatted) < 0) {
        // The insertion shifts the other items and the new one has no name yet, so NamePresets
        // follows.
        cbBytes->insertItem(0, formatted);
        NamePresets();
    }
    cbBytes->setCurrentIndex(cbBytes->findText(formatted));
    cbBytes->setEditText(formatted);
}

void TMainFormTalvoSplit::ApplyChoices(const TWindowChoices& choices)
{
    ApplyBlockSize(choices.blockSize);
    // A stored mode outside the known range falls back to ModeDefault instead of leaving the box
    // without a selection.
    cbMode->setCurrentIndex(choices.mode >= ModeDefault && choices.mode <= ModeSelfUnitingWindows ? choices.mode
                                                                                                  : ModeDefault);
    cbCRC->setChecked(choices.checksums);
    seRecovery->setValue(choices.recovery);
}

// The reverse of ApplyChoices, used when the window closes. A size such as "700M" is kept as its
// formatted byte count and a number of pieces as typed; an unreadable text leaves blockSize at its
// initial value.
TWindowChoices TMainFormTalvoSplit::CurrentChoices() const
{
    TWindowChoices choices;
    const QString text = trimText(cbBytes->currentText());
    BlockSizeChoice size;
    if (ReadBlockSizeChoice(text, size))
        choices.blockSize = size.pieces > 0 ? text : FormatNumber(size.bytes);
    choices.mode = cbMode->currentIndex();
    choices.checksums = cbCRC->isChecked();
    choices.recovery = seRecovery->value();
    return choices;
}

void TMainFormTalvoSplit::LoadToolImages()
{
    ilSmall.clear();
    // The position in this list is the number used for the icons below: 2 is the new folder, 3 the
    // favourites, 6 the desktop. SortImageIndex gives such a number too, so a name put in the
    // middle would shift the pictures.
    const char* const names[] = { "TB_AZ", "TB_ZA", "TB_NEW_FOLDER", "TB_FAVORITES",
                                  "TB_ADD_TO_FAVORITES", "TB_WHATS_THIS", "TB_DESKTOP2K",
                                  "TB_BY_TYPE_AZ", "TB_BY_TYPE_ZA", "TB_BY_SIZE_AZ",
                                  "TB_BY_SIZE_ZA", "TB_BY_DATE_AZ", "TB_BY_DATE_ZA" };
    m_toolIcons.clear();
    for (const char* name : names) {
        ilSmall << TalvoBitmap(QLatin1String(name));
        m_toolIcons << TalvoToolIcon(QLatin1String(name));
    }
    // value() returns an empty icon for an index past the end, where operator[] must not be used.
    auto image = [this](int index) { return m_toolIcons.value(index); };
    btnSourceDesktop->setIcon(image(6));
    btnTargetDesktop->setIcon(image(6));
    btnTargetNewFolder->setIcon(image(2));
    btnSourceFavorites->setIcon(image(3));
    btnTargetFavorites->setIcon(image(3));
    btnSourceAddToFavorites->setIcon(image(4));
    btnTargetAddToFavorites->setIcon(image(4));
    btnHelpWhatsThis->setIcon(image(5));
    ApplySortButtonImage();
}

void TMainFormTalvoSplit::ApplySortButtonImage()
{
    // Does nothing until the icons are loaded; LoadToolImages calls it again at its end.
    if (!m_toolIcons.isEmpty())
        btnSortOrder->setIcon(m_toolIcons.value(SortImageIndex()));
}

void TMainFormTalvoSplit::LoadBlockPictureIcons()
{
    m_blockIcons.clear();
    for (const char* name : kBlockIconNames)
        m_blockIcons << TalvoIcon(QLatin1String(name));
}

// Sets every caption from the string table and then places what depends on caption widths. The
// order inside matters: a label gets its text, then adjustSize, and only then is the box beside it
// moved.
void TMainFormTalvoSplit::LoadCaptions()
{
    // unit and margin grow with the font. A unit of 14 gives a margin of 15, and a unit of 7 gives
    // 7.5, rounded to 8.
    const int unit = DialogUnit(font());
    const int margin = int(15.0 * unit / 14.0 + 0.5);

    laSourceData->setText(LoadStr(Str::SourceData));
    laSourceData->adjustSize();
    laTargetData->setText(LoadStr(Str::TargetData));
    laTargetData->adjustSize();
    btnSourceDesktop->setToolTip(LoadStr(Str::Desktop));
    btnTargetDesktop->setToolTip(LoadStr(Str::Desktop));
    btnSortOrder->setToolTip(LoadStr(Str::Sort));
    item_SortByName->setText(LoadStr(Str::SortByName));
    item_SortByType->setText(LoadStr(Str::SortByType));
    item_SortBySize->setText(LoadStr(Str::SortBySize));
    item_SortByDate->setText(LoadStr(Str::SortByDate));
    btnSourceFavorites->setToolTip(LoadStr(Str::Favorites));
    btnTargetFavorites->setToolTip(LoadStr(Str::Favorites));
    // Ctrl+D in a tree adds its folder.
    const QString addKey = QKeySequence(Qt::CTRL | Qt::Key_D).toString(QKeySequence::NativeText);
    // Both texts go into one arg call, so nothing inside the first can be taken for a place marker
    // of the second.
    btnSourceAddToFavorites->setToolTip(LoadStr(Str::ToolTipWithKey).arg(LoadStr(Str::AddToFavorites), addKey));
    btnTargetAddToFavorites->setToolTip(LoadStr(Str::ToolTipWithKey).arg(LoadStr(Str::AddToFavorites), addKey));
    btnTargetNewFolder->setToolTip(LoadStr(Str::NewFolder));
    btnHelpWhatsThis->setToolTip(LoadStr(Str::WhatsThis));
    // The text may have further parts after a "|"; the menu shows the first alone.
    WhatsThis1->setText(LoadStr(Str::WhatsThis).section(QLatin1Char('|'), 0, 0));
    btnVerify->setText(LoadStr(Str::GoVerify));
    btnSettings->setText(LoadStr(Str::Settings));
    btnHelp->setText(LoadStr(Str::Help));
    btnAbout->setText(LoadStr(Str::About));
    btnClose->setText(LoadStr(Str::Exit));
    laFilter->setText(LoadStr(Str::Filter));
    const QStringList tabs = { LoadStr(Str::TabParameters), LoadStr(Str::TabComment), LoadStr(Str::TabAdditional) };
    for (int i = 0; i < 3; ++i)
        ftsSplitParams->Tabs().replace(i, tabs[i]);
    // The ampersand marks the tab's shortcut letter and has no place in a page title.
    for (int i = 0; i < 3; ++i)
        Notebook1->widget(i)->setWindowTitle(QString(tabs[i]).remove(QLatin1Char('&')));
    laBlockSize->setText(LoadStr(Str::BlockSize));
    laMode->setText(LoadStr(Str::Mode));
    // An item's position is its mode number, because ApplyChoices and the model set the mode by
    // index. A new mode has to be added at the position of its number.
    cbMode->clear();
    cbMode->addItems({ LoadStr(Str::ModeDefault), LoadStr(Str::ModeDOS), LoadStr(Str::ModeVersion10),
                       LoadStr(Str::ModeWinSplit), LoadStr(Str::ModeSelfUniting),
                       LoadStr(Str::ModeSelfUnitingWindows) });
    item_Load->setText(LoadStr(Str::CommentLoad));
    item_Save->setText(LoadStr(Str::CommentSave));
    item_Clear->setText(LoadStr(Str::CommentClear));
    cbBAT->setText(LoadStr(Str::CreateBatch));
    cbBAT->adjustSize();
    cbCRC->setText(LoadStr(Str::WriteChecksums));
    cbCRC->adjustSize();
    laRecovery->setText(LoadStr(Str::RecoveryChoice));
    laRecovery->adjustSize();
    seRecovery->setSpecialValueText(LoadStr(Str::SettingsRecoveryNone));
    seRecovery->adjustSize();
    // Placed after both adjustSize calls, since it starts 6 pixels right of the caption's end.
    seRecovery->move(laRecovery->x() + laRecovery->width() + 6, laRecovery->y() - 3);
    for (QLabel* label : { laFilter, laBlockSize, laMode })
        label->adjustSize();

    LoadFilters();
    // Boxes start one unit right of their captions. The widths are first values; paSourceBGResize
    // fits them to the tree on each resize of the pane.
    cbFilter->resize(shtSourceData->width() - laFilter->width() - unit, cbFilter->height());
    cbFilter->move(laFilter->x() + laFilter->width() + unit, cbFilter->y());
    cbBytes->move(laBlockSize->x() + laBlockSize->width() + unit, cbBytes->y());
    cbBytes->resize(Notebook1->width() - laBlockSize->width() - laBlockSize->x() - margin, cbBytes->height());
    cbMode->resize(Notebook1->width() - laMode->width() - laMode->x() - margin, cbMode->height());
    cbMode->move(laMode->x() + laMode->width() + unit, cbMode->y());
}

// Lines the size box up again after its caption. paSourceBGResize then takes the width from the
// box's new left edge to the edge of the tree.
void TMainFormTalvoSplit::LayoutBlockSizeBox()
{
    const int unit = DialogUnit(font());
    const int margin = int(15.0 * unit / 14.0 + 0.5);
    laBlockSize->adjustSize();
    cbBytes->move(laBlockSize->x() + laBlockSize->width() + unit, cbBytes->y());
    cbBytes->resize(Notebook1->width() - laBlockSize->width() - laBlockSize->x() - margin, cbBytes->height());
    paSourceBGResize();
}

void TMainFormTalvoSplit::LoadFilters()
{
    cbFilter->clear();
    // Opens its own key, because LoadCaptions calls this in FormCreate before m_settings exists.
    const auto key = m_options.settingsFile.isEmpty() ? std::make_unique<SettingsKey>()
                                                      : std::make_unique<SettingsKey>(m_options.settingsFile);
    // The box shows the title, and the mask goes along as the item's data.
    for (const TFilter& filter : StoredFilters(*key))
        cbFilter->addItem(filter.title, filter.mask);
}

void TMainFormTalvoSplit::SetFlatButtons(bool flat)
{
    for (QToolButton* button : { btnSourceDesktop, btnSortOrder, btnSourceFavorites, btnSourceAddToFavorites,
                                 btnTargetDesktop, btnTargetNewFolder, btnTargetFavorites,
                                 btnTargetAddToFavorites, btnHelpWhatsThis })
        button->setAutoRaise(flat);
    // Each button ends where its right neighbour starts, less the raised layout's gap.
    auto placeBefore = [flat](QToolButton* button, QToolButton* neighbour, int raisedGap) {
        button->move(neighbour->x() - (flat ? 0 : raisedGap) - button->width(), button->y());
    };
    // Goes from right to left, as each button is placed by a neighbour that must already be in its
    // final place. Raised, sort lands at 69 - 4 - 35 = 30 and desktop at 30 - 6 - 24 = 0, the
    // designed places; flat, the gaps fall away.
    placeBefore(btnSortOrder, btnSourceFavorites, 4);
    placeBefore(btnSourceDesktop, btnSortOrder, 6);
    placeBefore(btnTargetAddToFavorites, btnHelpWhatsThis, 6);
    placeBefore(btnTargetFavorites, btnTargetAddToFavorites, 0);
    placeBefore(btnTargetNewFolder, btnTargetFavorites, 6);
    placeBefore(btnTargetDesktop, btnTargetNewFolder, 6);
}

// ----- Events of the controls ----------------------------------------------------------------

bool TMainFormTalvoSplit::eventFilter(QObject* watched, QEvent* event)
{
    // Asked before anything else about each event seen here. When it answers true, the event goes
    // no further.
    if (SizeBoxDropsKey(*cbBytes, watched, event, true))
        return true;
    // One filter serves the strips, the panes, both trees, the size box, the tab set and the
    // picture, so each case first checks which of them the event is for.
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == paSourceTopBG)
            paSourceButtons->move(paSourceTopBG->width() - paSourceButtons->width(), 0);
        else if (watched == paTargetTopBG)
            paTargetButtons->move(paTargetTopBG->width() - paTargetButtons->width(), 0);
        else if (watched == paMainSourceBG)
            paSourceBGResize();
        else if (watched == pnl_Info)
            pnl_InfoResize();
        else if (watched == paMainButtons)
            ffpbPB->move(ffpbPB->x(), paMainButtons->height() - ffpbPB->height());
        // The resize itself is not taken: the widget still gets the event and lays out its own
        // children.
        break;
    case QEvent::Paint:
        if (watched == ffpbPB) {
            ffpbPBPaint();
            // The picture has been drawn, so the widget's own paint handling is skipped.
            return true;
        }
        break;
    case QEvent::Shortcut:
        // The tab set selects the page of its letter; the page's first control follows.
        if (watched == ftsSplitParams)
            QTimer::singleShot(0, this, [this] { FocusPage(); });
        break;
    case QEvent::FocusIn:
        // A tree that takes the focus shows where it is: its current item comes into view.
        if (auto* tree = qobject_cast<ShellTree*>(watched); tree && tree->currentIndex().isValid())
            tree->scrollTo(tree->currentIndex());
        break;
    case QEvent::KeyRelease:
        // Here the handler decides by its result whether the tree still sees the key.
        if (watched == shtSourceData)
            return shtSourceDataKeyUp(static_cast<QKeyEvent*>(event));
        break;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Each tree passes its own button, so Ctrl+D adds to the favourites of the tree that has
        // the focus.
        if (watched == shtSourceData)
            return shtDataKeyDown(btnSourceAddToFavorites, key);
        if (watched == shtTargetData)
            return shtDataKeyDown(btnTargetAddToFavorites, key);
        break;
    }
    // Focus that only moves inside the box, to its line edit for example, does not count as
    // leaving it. A real departure calls cbBytesExit, which settles the typed text.
    case QEvent::FocusOut:
        if (watched == cbBytes && !cbBytes->isAncestorOf(QApplication::focusWidget())
            && QApplication::focusWidget() != cbBytes) {
            // The box's own list and another window taking the activation (a message box among
            // them) are no leaving of the box.
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                cbBytesExit();
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TMainFormTalvoSplit::shtDataKeyDown(QToolButton* addToFavorites, QKeyEvent* event)
{
    // The modifiers must be Ctrl alone, so Ctrl+Shift+D is left to the tree.
    if (event->key() == Qt::Key_D && event->modifiers() == Qt::ControlModifier) {
        if (addToFavorites->isEnabled())
            addToFavorites->click();
        // The key is taken even when the button is disabled, so the tree does not start a search
        // for a name with D.
        return true;
    }
    return false;
}

void TMainFormTalvoSplit::ShiftF12()
{
    // Takes the target tree to the folder that holds the source's selection: "/home/a/x.bin" gives
    // "/home/a". With nothing selected it does nothing.
    const QString source = SourcePath();
    if (source.isEmpty())
        return;
    const QFileInfo info(source);
    // The root, or a path ending in a slash, has no name part to drop and is used as it stands.
    if (info.fileName().isEmpty() || source == QLatin1String("/"))
        shtTargetData->setPath(source);
    else
        shtTargetData->setPath(info.absolutePath());
}

// Fits the pages under the source tree to the tree's width, since their controls are placed by
// hand.
void TMainFormTalvoSplit::paSourceBGResize()
{
    const int width = shtSourceData->width();
    // Each box reaches from its own left edge to the tree's right edge but keeps at least 40
    // pixels, even after a long caption.
    for (QComboBox* combo : { cbFilter, cbBytes, cbMode })
        combo->resize(std::max(40, width - combo->x()), combo->height());
    // Pages 0 and 2 carry the ruled lines. The comment page between them has a layout and follows
    // by itself.
    for (QWidget* page : { Notebook1->widget(0), Notebook1->widget(2) }) {
        for (auto* bevel : page->findChildren<TTalvoBevel*>(QString(), Qt::FindDirectChildrenOnly))
            bevel->resize(width, bevel->height());
    }
    cbDel->resize(width, cbDel->sizeHint().height());
    cbBAT->resize(width, cbBAT->sizeHint().height());
    cbCRC->resize(width, cbCRC->sizeHint().height());
}

// Places the panel's contents for its present width. SetValue calls it as well, because a value
// aligned on the right has to move when its text gets longer or shorter.
void TMainFormTalvoSplit::pnl_InfoResize()
{
    const int width = pnl_Info->width();
    for (auto* bevel : pnl_Info->findChildren<TTalvoBevel*>(QString(), Qt::FindDirectChildrenOnly))
        bevel->setGeometry(pnl_Info->rect());
    laNoFile->move((width - laNoFile->width()) / 2, laNoFile->y());
    const QLabel* captions[] = { laTotalBlocks, laTotalSize, Label1, laParam4, laParam5, laParam6 };
    QLabel* values[] = { laTotalBlocksCount, laTotalSizeValue, laExt, laParam4Value, laParam5Value, laParam6Value };
    // The margin at the right equals the caption's at the left: in a panel 300 wide, a value 60
    // wide beside a caption at 7 goes to 300 - 60 - 7 = 233.
    for (int i = 0; i < 6; ++i)
        values[i]->move(width - values[i]->width() - captions[i]->x(), values[i]->y());
    // Wrapped text needs a set width; the height is two lines, as reserved when the panel was
    // created.
    laGoReason->resize(width - 2 * laGoReason->x(), 2 * laGoReason->fontMetrics().lineSpacing());
    laProgress->resize(width - 2 * laProgress->x(), 2 * laProgress->fontMetrics().lineSpacing());
    // The name box takes the room right of its caption.
    const int nameLeft = Label1->x() + Label1->width() + 8;
    edFileToCreate->setGeometry(nameLeft, edFileToCreate->y(), std::max(60, width - nameLeft - Label1->x()),
                                edFileToCreate->height());
    // The target line is shortened by the panel's width, so it has to be worked out again.
    ShowInto();
}

void TMainFormTalvoSplit::ffpbPBPaint()
{
    QPainter painter(ffpbPB);
    // The ground is painted first, so a number outside the loaded icons leaves an empty place and
    // not the former picture.
    painter.fillRect(ffpbPB->rect(), palette().color(QPalette::Button));
    if (m_blockPicture >= 0 && m_blockPicture < m_blockIcons.size())
        m_blockIcons[m_blockPicture].paint(&painter, QRect(0, 0, 32, 32));
}

// Moves to the next enabled tab in the direction of step and wraps round at the ends. If no other
// tab is enabled, nothing changes.
void TMainFormTalvoSplit::SwitchPage(int step)
{
    const int count = ftsSplitParams->Tabs().count();
    for (int i = 1; i < count; ++i) {
        // The remainder of a negative number is negative in C++, hence the added count: from tab 0
        // of 3 with step -1, -1 % 3 = -1, then (-1 + 3) % 3 = 2, the last tab.
        const int tab = ((ftsSplitParams->TabIndex() + step * i) % count + count) % count;
        if (ftsSplitParams->IsTabEnabled(tab)) {
            ftsSplitParams->setTabIndex(tab);
            FocusPage();
            return;
        }
    }
}

void TMainFormTalvoSplit::FocusPage()
{
    QWidget* first = nullptr;
    switch (Notebook1->currentIndex()) {
    // While the size and mode boxes are disabled the filter box is the one on this page that can
    // take the focus.
    case 0: first = cbBytes->isEnabled() ? static_cast<QWidget*>(cbBytes) : cbFilter; break;
    case 1: first = edComment; break;
    default: first = cbDel; break;
    }
    first->setFocus(Qt::TabFocusReason);
}

void TMainFormTalvoSplit::ftsSplitParamsClick()
{
    const int index = ftsSplitParams->TabIndex();
    // The tab set may have no selected tab, and the page stack is then left as it is.
    if (index >= 0 && index < Notebook1->count())
        Notebook1->setCurrentIndex(index);
}

void TMainFormTalvoSplit::btnGoClick()
{
    // One button with three uses; what a click does is decided by m_goAction and not by the
    // caption. With None the click has no effect.
    switch (m_goAction) {
    case GoAction::Stop: TheStop(); break;
    case GoAction::Split: TheSplit(); break;
    case GoAction::Unite: TheUnSplit(); break;
    case GoAction::None: break;
    }
}

void TMainFormTalvoSplit::btnVerifyClick()
{
    // During a check the same button stops it.
    if (m_verifying)
        TheStop();
    else
        TheVerify();
}

void TMainFormTalvoSplit::PlaceButtons()
{
    // The designed 85 x 23 buttons 31 apart, or what a larger font needs of them.
    QSize size(85, 23);
    // All six count, hidden ones too, so the column does not change its width when Go or Verify
    // comes and goes.
    for (QPushButton* button : { btnGo, btnVerify, btnSettings, btnHelp, btnAbout, btnClose })
        size = size.expandedTo(button->sizeHint());
    paMainButtons->setFixedWidth(std::max(100, size.width() + 15));
    // With the designed height this is 23 + 8 = 31.
    const int step = size.height() + 8;
    btnGo->resize(size);
    // Go keeps its place even while hidden, so the buttons below it do not jump when it appears:
    // 30 + 31 = 61 for the first of them.
    int top = btnGo->y() + step;
    // isHidden tells whether the button itself is put away. isVisible would be false for all of
    // them before the window is shown.
    if (!btnVerify->isHidden()) {
        btnVerify->setGeometry(btnVerify->x(), top, size.width(), size.height());
        top += step;
    }
    for (QPushButton* button : { btnSettings, btnHelp, btnAbout, btnClose }) {
        button->setGeometry(button->x(), top, size.width(), size.height());
        top += step;
    }
}

void TMainFormTalvoSplit::btnSortOrderClick()
{
    shtSourceData->setSortOrder(shtSourceData->sortOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                   : Qt::AscendingOrder);
    ApplySortButtonImage();
}

void TMainFormTalvoSplit::item_SortByDateClick(QAction* item)
{
    item->setChecked(true);
    const ShellTree::SortType types[] = { ShellTree::SortType::Name, ShellTree::SortType::Type,
                                          ShellTree::SortType::Size, ShellTree::SortType::Date };
    // The clamp keeps the index inside the four types whatever number the item carries.
    shtSourceData->setSortType(types[std::clamp(item->data().toInt(), 1, 4) - 1]);
    ApplySortButtonImage();
}

// Runs on each change of the comment: cuts what exceeds the limit, then gives the resulting text
// to the model. It relies on m_commentAdded and m_commentChangeEnd describing the change that has
// just happened.
void TMainFormTalvoSplit::edCommentChange()
{
    // Typing stops at the limit: what the last change added beyond it is taken out again.
    const int length = edComment->document()->characterCount() - 1;
    // A comment being loaded, a read-only one and a change that added nothing are left alone; so a
    // comment already too long can still be shortened.
    if (!m_loadingComment && !edComment->isReadOnly() && length > m_commentLimit && m_commentAdded > 0) {
        const int end = std::min(m_commentChangeEnd, length);
        // With a limit of 100 and 98 characters there, pasting 5 that end at position 50 makes
        // 103. cut is min(3, 5, 50) = 3, and the characters from 47 to 50 go. The text after the
        // paste is kept.
        const int cut = std::min({ length - m_commentLimit, m_commentAdded, end });
        // The removal is a change of the text too, and without the blocker it would call this
        // method again.
        const QSignalBlocker blocker(edComment);
        QTextCursor cursor(edComment->document());
        cursor.setPosition(end - cut);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        QTextCursor caret = edComment->textCursor();
        caret.setPosition(end - cut);
        edComment->setTextCursor(caret);
    }
    // Used up: the next change has to bring its own count.
    m_commentAdded = 0;
    m_model->setComment(edComment->toPlainText());
}

// ----- Selection and information panel -------------------------------------------------------
// What the panel shows and whether Go may start is the model's; these put it on the controls.

QString TMainFormTalvoSplit::SourcePath() const
{
    return shtSourceData->path();
}

QString TMainFormTalvoSplit::TargetPath() const
{
    return shtTargetData->path();
}

// The label is fitted to its text first, as pnl_InfoResize places it by its width.
void TMainFormTalvoSplit::SetValue(QLabel* value, const QString& text)
{
    value->setText(text);
    value->adjustSize();
    pnl_InfoResize();
}

// Rows are counted from 1 here, while the arrays start at 0; ShowModel therefore passes i + 1.
void TMainFormTalvoSplit::ShowRow(int row, bool shown)
{
    QLabel* captions[] = { laTotalBlocks, laTotalSize, Label1, laParam4, laParam5, laParam6 };
    QLabel* values[] = { laTotalBlocksCount, laTotalSizeValue, laExt, laParam4Value, laParam5Value, laParam6Value };
    captions[row - 1]->setVisible(shown);
    values[row - 1]->setVisible(shown);
}

void TMainFormTalvoSplit::ShowError(const QString& text)
{
    m_options.dialogs->showMessage(this, MainDialogs::Icon::Critical, LoadStr(Str::ErrorCaption), text);
}

// The captions are switched with their boxes, so that they turn grey together.
void TMainFormTalvoSplit::SetParametersEnabled(bool enabled)
{
    for (QWidget* control : std::initializer_list<QWidget*> { laBlockSize, cbBytes, laMode, cbMode })
        control->setEnabled(enabled);
}

// Disables the comment page in the DOS, version 1.0 and WinSplit modes. For any other mode the
// empty list enables all the tabs again.
void TMainFormTalvoSplit::SetModeTabs(int mode)
{
    QStringList disabled;
    if (mode == ModeDOS || mode == ModeVersion10 || mode == ModeWinSplit)
        disabled << LoadStr(Str::TabComment);
    // Tabs are disabled by caption, so the string has to be the one LoadCaptions gave the tab.
    ftsSplitParams->setDisabledTabs(disabled);
    ftsSplitParams->update();
}

// Sets tabs and pages together, so they cannot show different things.
void TMainFormTalvoSplit::SelectTab(int index)
{
    ftsSplitParams->setTabIndex(index);
    Notebook1->setCurrentIndex(index);
}

void TMainFormTalvoSplit::SetFileIcon(const QString& path)
{
    const QIcon icon = QFileIconProvider().icon(QFileInfo(path));
    QApplication::setWindowIcon(icon);
    setWindowIcon(icon);
}

void TMainFormTalvoSplit::SetProgressMaximum(qint64 blocks)
{
    // Qt draws a busy bar for an empty range, so no blocks keeps a range of one step.
    const qint64 maximum = std::clamp<qint64>(blocks * 100, 1, INT_MAX);
    // Each block counts as 100 steps, so 25 blocks make 2500. The product is capped at what the
    // bar's int can hold.
    ProgressBar1->setMaximum(int(maximum));
}

void TMainFormTalvoSplit::shtSourceDataChange()
{
    // The trees may still signal while the window is being taken down, when the panel must not be
    // touched.
    if (m_destroying)
        return;
    // The panel belongs to the running operation; the selection is shown when it ends.
    if (m_running) {
        // The note tells the end of the run that the selection has to be looked at again.
        m_selectionChangedWhileRunning = true;
        return;
    }
    const QString path = SourcePath();
    // Only folders can be favourites: the button is off for a file and for places without a path.
    btnSourceAddToFavorites->setEnabled(!path.isEmpty() && !QFileInfo(path).isFile());
    m_model->setSource(path);
}

void TMainFormTalvoSplit::shtTargetDataChange()
{
    if (m_destroying)
        return;
    if (m_running) {
        m_selectionChangedWhileRunning = true;
        return;
    }
    const QString target = TargetPath();
    // The path is passed on even when it is empty, so the model also learns that there is no
    // target.
    m_model->setTarget(target);
    btnTargetNewFolder->setEnabled(!target.isEmpty());
    btnTargetAddToFavorites->setEnabled(!target.isEmpty());
}

void TMainFormTalvoSplit::ConnectModel()
{
    connect(m_model, &MainModel::panelEntered, this, [this] { EnterPanel(); });
    connect(m_model, &MainModel::changed, this, [this] { ShowModel(); });
    connect(m_model, &MainModel::errorRaised, this, [this](const QString& text) { ShowError(text); });
    connect(m_model, &MainModel::modeReplaced, this, [this](int mode) {
        // The change comes from the model, so the box must not report it back. The blocker also
        // silences the handler of currentIndexChanged, which is why tabs and batch option are set
        // here by hand.
        const QSignalBlocker blocker(cbMode);
        cbMode->setCurrentIndex(mode);
        SetModeTabs(mode);
        cbBAT->setVisible(HasBatchOption(SplitMode(mode)));
    });
    connect(m_model, &MainModel::sizeTextReplaced, this, [this](const QString& text) {
        const QSignalBlocker blocker(cbBytes);
        const int index = cbBytes->findText(text);
        // A text that is not in the list first selects item 0 and is then written over it, so the
        // box shows exactly the model's text.
        cbBytes->setCurrentIndex(index >= 0 ? index : 0);
        cbBytes->setEditText(text);
    });
    // The boxes tell the model of every change, the program's own ones included.
    connect(cbBytes, &QComboBox::editTextChanged, m_model, &MainModel::setSizeText);
    connect(cbMode, &QComboBox::currentIndexChanged, this, [this](int mode) {
        SetModeTabs(mode);
        cbBAT->setVisible(m_model->state() == MainModel::State::Split && HasBatchOption(SplitModeFromNumber(mode)));
        // Last on purpose: should the model answer at once with another mode, the tabs set for
        // that mode are not overwritten by those for this one.
        m_model->setMode(mode);
    });
}

void TMainFormTalvoSplit::EnterPanel()
{
    using State = MainModel::State;
    // The panel has three kinds. A state that is neither NoFile nor Split counts as Unite.
    const State state = m_model->state();
    const PanelKind kind = state == State::NoFile ? PanelKind::NoFile
                         : state == State::Split  ? PanelKind::Split
                                                  : PanelKind::Unite;
    if (kind != m_panelKind) {
        // A tick given for one kind of run never carries over to the other.
        m_deleteSourceAfterSplit = false;
        m_deleteBlocksAfterUnite = false;
        const QSignalBlocker blocker(cbDel);
        cbDel->setChecked(false);
    }
    // Set after the tick has been cleared. From here on, cbDel's handler files a tick under the
    // new kind.
    m_panelKind = kind;
    m_unitePanel = kind == PanelKind::Unite;
    const QString path = SourcePath();
    if (state == State::NoFile) {
        const QIcon icon = TalvoIcon(QStringLiteral("MAINICON"));
        QApplication::setWindowIcon(icon);
        setWindowIcon(icon);
    } else {
        SetFileIcon(path);
    }
    laNoFile->setVisible(state == State::NoFile);
    // Without a file, or with a set the model refuses, nothing can be chosen: the boxes are
    // disabled and only the first page stays open.
    if (state == State::NoFile || m_model->setRefused()) {
        SetParametersEnabled(false);
        LayoutBlockSizeBox();
        ftsSplitParams->setDisabledTabs({ LoadStr(Str::TabComment), LoadStr(Str::TabAdditional) });
        ftsSplitParams->update();
        SelectTab(0);
        if (state == State::NoFile) {
            laNoFile->setText(LoadStr(Str::NoFileSelected));
            laNoFile->adjustSize();
            laNoFile->resize(laNoFile->width() + 1, laNoFile->height());
            // Centred in both directions here. pnl_InfoResize later follows a change of width
            // only.
            laNoFile->move((pnl_Info->width() - laNoFile->width()) / 2,
                           (pnl_Info->height() - laNoFile->height()) / 2);
        }
    } else if (state == State::Split) {
        SetParametersEnabled(true);
        const int mode = cbMode->currentIndex();
        SetModeTabs(mode);
        SelectTab(0);
        cbBAT->setVisible(HasBatchOption(SplitModeFromNumber(mode)));
        cbCRC->show();
        laRecovery->show();
        seRecovery->show();
        // The comment of an earlier set is cleared silently; otherwise edCommentChange would run
        // in the middle of setting up the panel.
        const QSignalBlocker blocker(edComment);
        edComment->setReadOnly(false);
        edComment->clear();
    } else {
        SetParametersEnabled(false);
        // Tabs may still be disabled from the former state, so they are all enabled before one is
        // selected.
        ftsSplitParams->setDisabledTabs({});
        const QString comment = m_model->setComment();
        if (comment.isEmpty()) {
            // The first page is selected before the comment tab is disabled, so the disabled tab
            // is never the current one.
            SelectTab(0);
            ftsSplitParams->setDisabledTabs({ LoadStr(Str::TabComment) });
        } else {
            {
                // The set's comment is shown as it is stored: with the signals blocked, the length
                // limit in edCommentChange does not cut it.
                const QSignalBlocker blocker(edComment);
                edComment->setPlainText(comment);
                edComment->setReadOnly(true);
            }
            // A set that has a comment opens on it, so that it is read before the files are
            // united.
            SelectTab(1);
        }
        ftsSplitParams->update();
        // These options are for making blocks and mean nothing when uniting.
        cbBAT->hide();
        cbCRC->hide();
        laRecovery->hide();
        seRecovery->hide();
    }
    // With no file the page of this box is disabled, so it keeps its former caption.
    if (state != State::NoFile) {
        cbDel->setText(LoadStr(state == State::Split ? Str::DeleteSourceAfterSplit : Str::DeleteBlocksAfterUnite));
        cbDel->adjustSize();
    }
}

// Copies the model's figures to the controls after each change. It only shows and never computes,
// so it may run at any time and as often as the model signals.
void TMainFormTalvoSplit::ShowModel()
{
    m_applicationTitle = m_model->title();
    setWindowTitle(m_applicationTitle);
    QLabel* captions[] = { laTotalBlocks, laTotalSize, Label1, laParam4, laParam5, laParam6 };
    QLabel* values[] = { laTotalBlocksCount, laTotalSizeValue, laExt, laParam4Value, laParam5Value, laParam6Value };
    // The arrays above hold six labels each, so kRowCount must not be larger than that.
    for (int i = 0; i < MainModel::kRowCount; ++i) {
        const PanelRow& row = m_model->row(i);
        captions[i]->setText(row.caption);
        captions[i]->adjustSize();
        values[i]->setToolTip(row.toolTip);
        SetValue(values[i], row.value);
        ShowRow(i + 1, row.shown);
    }
    // A name the set only guesses is typed over in place of row 3's value.
    const bool nameEditable = m_model->state() == MainModel::State::Unite && m_model->nameToCreateEditable();
    if (nameEditable) {
        // Has to come after the loop, where ShowRow may just have shown the label.
        laExt->hide();
        // Written only when it differs. Setting the same text while the user types would throw the
        // cursor to the end.
        if (edFileToCreate->text() != m_model->nameToCreate())
            edFileToCreate->setText(m_model->nameToCreate());
        // The name cannot be changed under a run that is already using it.
        edFileToCreate->setEnabled(!m_running);
        pnl_InfoResize();
    }
    edFileToCreate->setVisible(nameEditable);
    // A running split keeps the range it started with; the figures stand still meanwhile.
    if (!m_running)
        SetProgressMaximum(m_model->blockCount());
    // Comes last because it ends in ShowInto, which needs the new figures and the rows in place.
    UpdateGo();
}

void TMainFormTalvoSplit::ShowInto()
{
    // Up to two lines, broken after the path's separators; a path longer still loses its
    // middle. The whole path is in the tooltip.
    const QString line = m_model ? m_model->targetLine() : QString();
    // line is empty as long as there is no model: a resize while the controls are being built can
    // lead here before FormCreate makes one.
    const QString folder = line.isEmpty() ? QString() : m_model->target();
    const int room = std::max(pnl_Info->width() - 2 * laInto->x(), 40);
    const QFontMetrics metrics = laInto->fontMetrics();
    QString shown = line;
    // Lines that break at a separator are not filled to the end, so four average characters are
    // kept back. With room for 200 and characters 6 wide, a line wider than 400 - 24 = 376 is
    // shortened.
    if (!line.isEmpty() && metrics.horizontalAdvance(line) > 2 * room - metrics.averageCharWidth() * 4) {
        // The line ends with the folder, so cutting off its length leaves the words before it.
        // Only the folder is shortened; with a prefix 30 wide it gets 400 - 30 - 36 = 334 in the
        // example above.
        const QString prefix = line.left(line.size() - folder.size());
        shown = prefix + metrics.elidedText(folder, Qt::ElideMiddle,
                                            2 * room - metrics.horizontalAdvance(prefix) - metrics.averageCharWidth() * 6);
    }
    // Done after the shortening, since the added characters would only disturb the measuring.
    shown.replace(QLatin1Char('/'), QStringLiteral("/\u200b"));
    laInto->setText(shown);
    laInto->setToolTip(folder);
    laInto->resize(room, 2 * metrics.lineSpacing());
    // The reason, the progress text and this line share one place, so it shows only when the other
    // two are put away.
    laInto->setVisible(!line.isEmpty() && laGoReason->isHidden() && laProgress->isHidden());
    ShowRecoveryLine();
}

void TMainFormTalvoSplit::ShowRecoveryLine()
{
    // Under "Into:", what the recovery data chosen protects against.
    const int percent = seRecovery->value();
    // isVisibleTo asks whether the line would show within the panel, which also works before the
    // window is on the screen. Without the target line, blocks or a percentage above 0 there is
    // nothing to say.
    const bool shown = m_model && m_model->state() == MainModel::State::Split && percent > 0
        && laInto->isVisibleTo(pnl_Info) && laProgress->isHidden() && m_model->blockCount() > 0;
    if (shown) {
        // The size is read from the disk each time, so it is that of the file as it is now.
        const int64_t size = QFileInfo(m_model->source()).size();
        laRecoveryRow->setText(LoadStr(Str::RecoveryRow)
                                   .arg(percent)
                                   .arg(TTalvoSplit::RecoveryBlocksFor(m_model->blockCount(), m_model->blockSize(), size,
                                                                       percent)));
        laRecoveryRow->adjustSize();
        // laInto is always two lines high, whatever it holds. Measuring the wrapped text puts this
        // row directly under one line or under two.
        const int lines = laInto->fontMetrics().boundingRect(QRect(0, 0, laInto->width(), 1000), Qt::TextWordWrap,
                                                              laInto->text()).height();
        laRecoveryRow->move(laInto->x(), laInto->y() + lines + 2);
    }
    // Set in every case, so a row shown earlier goes away when the conditions no longer hold.
    laRecoveryRow->setVisible(shown);
}

void TMainFormTalvoSplit::UpdateBlockInfo()
{
    m_model->refigure();
}

// A pick from the list is complete by itself and needs none of the checks cbBytesExit makes on
// typed text.
void TMainFormTalvoSplit::cbBytesClick()
{
    UpdateBlockInfo();
}

// Settles the size box when the focus leaves it: a readable size is rewritten as a formatted byte
// count, one below kLeastBlockSize is raised to it, and an empty box gets kDefaultBlockSize.
void TMainFormTalvoSplit::cbBytesExit()
{
    const QString text = trimText(cbBytes->currentText());
    BlockSizeChoice choice;
    if (text.isEmpty())
        choice.bytes = kDefaultBlockSize;
    else if (!ReadBlockSizeChoice(text, choice) || choice.bytes > kMaxRawBlockSize) {
        // A text that is no size is the model's to refuse, and one too large the mode's.
        m_model->leaveSizeText();
        // The typed text stays in the box, so the user can correct it.
        UpdateBlockInfo();
        return;
    }
    // "700M" is shown as the bytes it stands for; "pieces:5" stays, since its block size
    // follows the file and the comment.
    if (choice.pieces == 0)
        cbBytes->setEditText(choice.bytes < kLeastBlockSize ? QString::number(kLeastBlockSize) : FormatNumber(choice.bytes));
    // Asked for even if the text has not changed, as editTextChanged does not come then.
    UpdateBlockInfo();
}

void TMainFormTalvoSplit::UpdateGo()
{
    // Go stays as it is while a run is on (it is Stop then).
    if (m_running)
        return;
    // Whether Go shows is the model's decision, except that with no file it is hidden in any case.
    if (m_model->state() == MainModel::State::NoFile)
        btnGo->hide();
    else
        btnGo->setVisible(m_model->goShown());
    btnVerify->setVisible(m_model->verifyShown());
    // Has to follow the line above, because the places of the lower buttons depend on whether
    // Verify is hidden.
    PlaceButtons();
    const QString reason = m_model->goReason();
    m_goReason = reason;
    laGoReason->setText(reason);
    laGoReason->setToolTip(reason);
    laGoReason->setVisible(!reason.isEmpty());
    // Comes after the reason has been shown or hidden: ShowInto looks at laGoReason to decide
    // whether the place is free.
    ShowInto();
    // The window has an enum of its own because it knows one action more than the model, Stop,
    // which belongs to a run.
    switch (m_model->goAction()) {
    case MainModel::GoAction::None: m_goAction = GoAction::None; break;
    case MainModel::GoAction::Split: m_goAction = GoAction::Split; break;
    case MainModel::GoAction::Unite: m_goAction = GoAction::Unite; break;
    }
    // With no action the button keeps its last caption.
    if (m_goAction != GoAction::None)
        btnGo->setText(m_model->goCaption());
}
