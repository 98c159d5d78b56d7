/*
 * Builds and runs the settings dialog: five pages in a stacked widget, chosen by radio buttons
 * whose ids are the page numbers. ShowSettings() is the way in: the constructor creates the
 * widgets and reads the stored settings into them, then the favorites and size presets are filled
 * in and the dialog runs. The form edits its own copies of the favorites, which are handed back
 * after OK. done() keeps the dialog open while a size cannot be read, and the destructor writes
 * the settings if the result was Accepted, so Cancel writes none.
 */
#include "SetsForm.h"

#include "AddToFav.h"
#include "CheckBox95.h"
#include "Filters.h"
#include "Numbers.h"
#include "MainDialogs.h"
#include "SettingsKey.h"
#include "SizeBoxKeys.h"
#include "StringTable.h"
#include "TalvoCtrls.h"
#include "TalvoImages.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

// The buffer size shown when the settings hold none.
constexpr int kDefaultBufferShown = 102400;
// Caps the path text put into a favorites row. The stored entry keeps its full path, because
// FavoriteEdited() takes the path from the entry and not from the row.
constexpr int kMaxPathLength = 100000;
const QString kSettings = QStringLiteral("Settings");

// The bold font has to be set before adjustSize(), which measures the text in the label's current
// font; the other way round a bold caption could be cut off.
QLabel* MakeLabel(const QString& text, QWidget* parent, const char* name, int left, int top, bool bold = false)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    label->move(left, top);
    label->adjustSize();
    return label;
}

QLabel* MakePicture(const char* picture, QWidget* parent, const char* name, int left, int top)
{
    auto* image = new QLabel(parent);
    image->setObjectName(QLatin1String(name));
    image->setGeometry(left, top, 32, 32);
    image->setPixmap(TalvoBitmap(QLatin1String(picture)));
    return image;
}

QPushButton* MakeButton(const QString& text, QWidget* parent, const char* name, int left, int top, int width)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(left, top, width, 23);
    return button;
}

// A notebook page with an etched line along its left edge.
QWidget* PageWithLine()
{
    auto* page = new QWidget;
    auto* line = new TTalvoBevel(page);
    line->setShape(bsLeftLine);
    line->setGeometry(0, 0, 2, 240);
    return page;
}

// The favorites' title column: a title can hold neither "=" (it ends the title in the stored
// entry) nor a line break (it ends the entry).
class TitleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The validator guards typing and pasting in the editor, so that FavoriteEdited() can join
    // title and path with "=" and split them again at the first one. It lets an empty title
    // through, which FavoriteEdited() then turns down. The validator belongs to the editor and
    // goes with it.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
            static const QRegularExpression allowed(QStringLiteral("[^=\\r\\n]*"));
            edit->setValidator(new QRegularExpressionValidator(allowed, edit));
        }
        return editor;
    }
};

// The path column is never edited in place.
class ReadOnlyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The editable flag holds for a whole tree item, not for one column, so the path is kept from
    // editing here: without an editor widget the view opens nothing.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

// The filter grid, telling whether a cell's in-place editor is open.
class FilterGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // state() is protected in QAbstractItemView, so it takes a subclass to let the form ask.
    // sgFilterKeyUp() relies on createFilterPage() having made the grid as a FilterGrid.
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
};

} // namespace

// One topic a page, in page order: btnHelpClick() picks by the notebook's current index, so a page
// added or moved needs the same change here.
const QStringList TSettingsForm::HelpTopicIds = {
    QStringLiteral("SETTINGS_GENERAL"),
    QStringLiteral("SETTINGS_SPLITTING"),
    QStringLiteral("SETTINGS_SOURCE_DATA_FAVORITES"),
    QStringLiteral("SETTINGS_TARGET_DATA_FAVORITES"),
    QStringLiteral("SETTINGS_FILTER_DESIGNER"),
};

// ----- Opening and closing -------------------------------------------------------------------

int ShowSettings(TSettingsContext context, TFavoritesLists& favorites, QWidget* parent)
{
    // Taken before the context is moved into the form. The reference is to the dialogs object
    // itself, not to the context's pointer, so it stays good after the move.
    MainDialogs& dialogs = *context.dialogs;
    TSettingsForm form(std::move(context), favorites.source, favorites.target, parent);
    form.FillFavorites();
    form.FillSizePresets();
    const int result = dialogs.execDialog(form);
    if (result == QDialog::Accepted) {
        // Edits, renames and deletions have so far touched the form's copies alone; copying them
        // back here, and only after OK, is what lets Cancel drop them.
        favorites.source = form.SourceFavorites();
        favorites.target = form.TargetFavorites();
    }
    return result;   // freeing the form writes the settings after OK
}

TSettingsForm::TSettingsForm(TSettingsContext context, const QStringList& sourceFavorites,
                             const QStringList& targetFavorites, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_context(std::move(context))
    , m_sourceFavorites(sourceFavorites)
    , m_targetFavorites(targetFavorites)
{
    Q_ASSERT(m_context.dialogs);
    // Modal to the main window only: the help window stays usable while the dialog is open.
    setWindowModality(Qt::WindowModal);
    // Creates the widgets, so it has to come before the lines below that use laSettingsTitle. The
    // settings are read in there as well; favorites and size presets are left to ShowSettings().
    FormCreate();
    setWindowTitle(LoadStr(Str::AppTitle));
    laSettingsTitle->setText(LoadStr(Str::SettingsTitle));
    laSettingsTitle->adjustSize();
}

TSettingsForm::~TSettingsForm()
{
    // The child widgets still exist at this point, as the base class deletes them later, so
    // FormDestroy() can read the settings straight from the controls.
    FormDestroy();
}

void TSettingsForm::FormCreate()
{
    setObjectName(QStringLiteral("SettingsForm"));
    // The layout is designed in pixels for an 8-point dialog font, 11 pixels high.
    QFont designFont = font();
    // Set on the form before any child exists, so that the children inherit it and adjustSize()
    // measures with it. The two measures below come from the same font and are needed by the
    // pages, so they too must be ready before the pages are created.
    designFont.setPixelSize(11);
    setFont(designFont);
    setFixedSize(530, 350);
    m_dialogUnit = DialogUnit(font());
    m_textHeight = QFontMetrics(font()).height();

    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setGeometry(0, 0, 530, 48);
    TopPanel->setAutoFillBackground(true);
    TopPanel->setBackgroundRole(QPalette::Base);
    TopPanel->setFocusPolicy(Qt::ClickFocus);
    imgAppIcon = MakePicture("SETS_TOOLS", TopPanel, "imgAppIcon", 8, 8);
    laSettingsTitle = new QLabel(TopPanel);
    laSettingsTitle->setObjectName(QStringLiteral("laSettingsTitle"));
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    laSettingsTitle->setFont(titleFont);
    laSettingsTitle->move(48, 6);
    laDescription = new QLabel(TopPanel);
    laDescription->setObjectName(QStringLiteral("laDescription"));
    laDescription->setGeometry(48, 26, 530 - 48 - 8, 16);
    laDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    for (auto [name, top] : { std::pair{ "Bevel1", 48 }, std::pair{ "Bevel2", 310 } }) {
        auto* bevel = new TTalvoBevel(this);
        bevel->setObjectName(QLatin1String(name));
        bevel->setShape(bsTopLine);
        bevel->setGeometry(0, top, 530, 2);
    }

    // Page selectors: each radio button's id is the page it shows.
    PageSelectors = new QButtonGroup(this);
    auto selector = [this](Str text, const char* name, int left, int top, int page) {
        auto* button = new QRadioButton(LoadStr(text), this);
        button->setObjectName(QLatin1String(name));
        button->move(left, top);
        button->adjustSize();
        PageSelectors->addButton(button, page);
        return button;
    };
    rbGeneral = selector(Str::SettingsGeneral, "rbGeneral", 8, 58, PageGeneral);
    rbSplitting = selector(Str::SettingsSplitting, "rbSplitting", 8, 78, PageSplitting);
    laFavorites = MakeLabel(LoadStr(Str::Favorites), this, "laFavorites", 8, 99, true);
    rbSourceFavorites = selector(Str::SettingsSourceData, "rbSourceFavorites", 18, 118, PageSourceFavorites);
    rbTargetFavorites = selector(Str::SettingsNewData, "rbTargetFavorites", 18, 138, PageTargetFavorites);
    rbFilter = selector(Str::SettingsFilterDesigner, "rbFilter", 8, 158, PageFilter);
    // idClicked comes from the user's clicks, not from setChecked(). Code that selects a button
    // itself, as at the end of this method and in done(), therefore calls ChangePage() as well.
    connect(PageSelectors, &QButtonGroup::idClicked, this, [this](int page) { ChangePage(page); });

    Notebook1 = new QStackedWidget(this);
    Notebook1->setObjectName(QStringLiteral("Notebook1"));
    Notebook1->setGeometry(150, 58, 372, 240);
    // The order of these calls sets the page indexes. They have to agree with the ids given to the
    // selectors above, with pageNames below, with HelpTopicIds and with the descriptions in
    // ChangePage().
    Notebook1->addWidget(createGeneralPage());
    Notebook1->addWidget(createSplittingPage());
    Notebook1->addWidget(createFavoritesPage(lvSource, btnSourceRename, btnSourceDelete, btnSourceCheckPath, "Source"));
    Notebook1->addWidget(createFavoritesPage(lvTarget, btnTargetRename, btnTargetDelete, btnTargetCheckPath, "Target"));
    Notebook1->addWidget(createFilterPage());
    const char* const pageNames[] = { "General", "Splitting", "Source Data Favorites", "New Data Favorites",
                                      "Filter Designer" };
    for (int page = 0; page < Notebook1->count(); ++page)
        Notebook1->widget(page)->setObjectName(QLatin1String(pageNames[page]));

    btnOK = MakeButton(LoadStr(Str::ButtonOK), this, "btnOK", 285, 319, 75);
    btnOK->setDefault(true);
    btnCancel = MakeButton(LoadStr(Str::ButtonCancel), this, "btnCancel", 366, 319, 75);
    btnHelp = MakeButton(LoadStr(Str::Help), this, "btnHelp", 447, 319, 75);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(); });

    // Needs the controls of all the pages in place, since it writes the stored values straight
    // into them.
    ReadSettings();

    rbGeneral->setChecked(true);
    ChangePage(PageGeneral);
    // Puts the focus on the band at the top, so that no setting has it when the dialog opens and a
    // stray key changes nothing.
    TopPanel->setFocus();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QWidget* TSettingsForm::createGeneralPage()
{
    QWidget* page = PageWithLine();
    Image1 = MakePicture("SETS_VIEW", page, "Image1", 10, 0);
    laView = MakeLabel(LoadStr(Str::SettingsView), page, "laView", 49, 1, true);
    auto check = [page](Str text, const char* name, int top) {
        auto* box = new QCheckBox(LoadStr(text), page);
        box->setObjectName(QLatin1String(name));
        box->setGeometry(49, top, 322, 17);
        return box;
    };
    cbShowHiddenFiles = check(Str::SettingsShowHidden, "cbShowHiddenFiles", 20);
    cbShowVirtualFolders = check(Str::SettingsShowVirtual, "cbShowVirtualFolders", 40);
    cbHotTrack = check(Str::SettingsHotTrack, "cbHotTrack", 60);
    cbFlatBtns = check(Str::SettingsFlatButtons, "cbFlatBtns", 80);
    imgStartUp = MakePicture("SETS_STARTUP", page, "imgStartUp", 10, 120);
    laStartUp = MakeLabel(LoadStr(Str::SettingsStartup), page, "laStartUp", 49, 121, true);
    cbRestoreAssociations = new TCheckBox95(LoadStr(Str::SettingsRestoreAssociations), page);
    cbRestoreAssociations->setObjectName(QStringLiteral("cbRestoreAssociations"));
    cbRestoreAssociations->setWordWrap(true);
    cbRestoreAssociations->setGeometry(49, 140, 322, 34);
    const QString caption = LoadStr(Str::SettingsRestoreNow);
    // The caption's width plus 18 pixels of margin, scaled from a dialog unit of 6 and rounded. A
    // caption 100 pixels wide gives 118 at a unit of 6, and (118 * 7 + 3) / 6 = 138 at a unit of
    // 7.
    const int width = ((QFontMetrics(font()).horizontalAdvance(caption) + 18) * m_dialogUnit + 3) / 6;
    btnRestoreAssociations = MakeButton(caption, page, "btnRestoreAssociations", 49, 179, width);
    connect(btnRestoreAssociations, &QPushButton::clicked, this, [this] { btnRestoreAssociationsClick(); });
    return page;
}

// Puts the box right after its label and stretches it to the page's right edge at 372. With a
// label at 49 that is 120 wide and a dialog unit of 6, the gap is (30 + 3) / 6 = 5, so the box
// starts at 174 and is 198 wide. The buddy lets the label's shortcut key move the focus to the
// box.
void TSettingsForm::PlaceBox(QLabel* label, QComboBox* box)
{
    label->adjustSize();
    label->setBuddy(box);
    const int left = label->x() + label->width() + (5 * m_dialogUnit + 3) / 6;
    box->setGeometry(left, label->y() - 4, 372 - left, box->sizeHint().height());
}

QWidget* TSettingsForm::createSplittingPage()
{
    QWidget* page = PageWithLine();
    imgSplit = MakePicture("SETS_SPLIT", page, "imgSplit", 10, 0);
    // The note's two lines are broken where the page ends, which fits fonts wider than the
    // designed one.
    laSplit = MakeLabel(LoadStr(Str::SettingsSplitNote).replace(QLatin1Char('\n'), QLatin1Char(' ')), page, "laSplit", 49, 0);
    laSplit->setWordWrap(true);
    laSplit->setGeometry(49, 0, 372 - 49, 32);
    laSplit->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The box takes free text beside its list. NoInsert keeps Enter from adding the typed text to
    // the list, and without a completer a half-typed number is not filled up to a preset that
    // begins the same way.
    auto sizeBox = [page](const char* name) {
        auto* box = new QComboBox(page);
        box->setObjectName(QLatin1String(name));
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setCompleter(nullptr);
        return box;
    };
    laDefaultBlockSize = MakeLabel(LoadStr(Str::SettingsDefaultBlockSize), page, "laDefaultBlockSize", 49, 40);
    cbBytes = sizeBox("cbBytes");
    cbBytes->setMaxVisibleItems(11);
    PlaceBox(laDefaultBlockSize, cbBytes);
    laDefaultBufferSize = MakeLabel(LoadStr(Str::SettingsDefaultBufferSize), page, "laDefaultBufferSize", 49, 70);
    cbBuffer = sizeBox("cbBuffer");
    PlaceBox(laDefaultBufferSize, cbBuffer);
    laMode = MakeLabel(LoadStr(Str::Mode), page, "laMode", 49, 100);
    cbMode = new QComboBox(page);
    cbMode->setObjectName(QStringLiteral("cbMode"));
    PlaceBox(laMode, cbMode);
    // The item's index is what FormDestroy() stores as SplitMode and ReadSettings() selects again.
    // Reordering the list, or inserting into it, would change the meaning of settings already
    // stored.
    for (Str mode : { Str::ModeDefault, Str::ModeDOS, Str::ModeVersion10, Str::ModeWinSplit, Str::ModeSelfUniting,
                      Str::ModeSelfUnitingWindows })
        cbMode->addItem(LoadStr(mode));
    cbAskForEachDisk = new QCheckBox(LoadStr(Str::SettingsAskForEachDisk), page);
    cbAskForEachDisk->setObjectName(QStringLiteral("cbAskForEachDisk"));
    cbAskForEachDisk->setGeometry(49, 127, 317, 17);
    cbWriteChecksums = new QCheckBox(LoadStr(Str::SettingsWriteChecksums), page);
    cbWriteChecksums->setObjectName(QStringLiteral("cbWriteChecksums"));
    cbWriteChecksums->setGeometry(49, 147, 317, 17);
    laRecoveryPercent = MakeLabel(LoadStr(Str::SettingsRecoveryPercent), page, "laRecoveryPercent", 49, 174);
    seRecoveryPercent = new QSpinBox(page);
    seRecoveryPercent->setObjectName(QStringLiteral("seRecoveryPercent"));
    seRecoveryPercent->setRange(0, 100);
    seRecoveryPercent->setSuffix(QStringLiteral(" %"));
    // Shown in place of the number at the minimum of the range, so 0 reads as this text and 5 as
    // "5 %".
    seRecoveryPercent->setSpecialValueText(LoadStr(Str::SettingsRecoveryNone));
    laRecoveryPercent->adjustSize();
    laRecoveryPercent->setBuddy(seRecoveryPercent);
    {
        const int left = laRecoveryPercent->x() + laRecoveryPercent->width() + (5 * m_dialogUnit + 3) / 6;
        seRecoveryPercent->setGeometry(left, laRecoveryPercent->y() - 4, seRecoveryPercent->sizeHint().width() + 16,
                                       seRecoveryPercent->sizeHint().height());
    }

    // Leaving a size box: a focus change inside the dialog, not the drop-down opening nor
    // another window taking the focus.
    cbBytes->installEventFilter(this);
    cbBytes->lineEdit()->installEventFilter(this);
    cbBuffer->installEventFilter(this);
    cbAskForEachDisk->installEventFilter(this);
    return page;
}

// Builds one favorites page for both lists. The pointers are references to the form's members, so
// the widgets made here are what the click handlers and FillFavorites() find later.
QWidget* TSettingsForm::createFavoritesPage(QTreeWidget*& list, QPushButton*& rename, QPushButton*& remove,
                                            QPushButton*& checkPath, const char* suffix)
{
    auto* page = new QWidget;
    list = new QTreeWidget(page);
    list->setObjectName(QStringLiteral("lv%1").arg(QLatin1String(suffix)));
    list->setGeometry(0, 0, 372, 209);
    list->setRootIsDecorated(false);
    list->setColumnCount(2);
    list->setHeaderLabels({ LoadStr(Str::SettingsColumnTitle), LoadStr(Str::SettingsColumnPath) });
    list->header()->setSectionsClickable(false);
    list->header()->setStretchLastSection(false);
    list->setColumnWidth(0, 120);
    list->setColumnWidth(1, 230);
    list->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    list->setItemDelegateForColumn(0, new TitleDelegate(list));
    list->setItemDelegateForColumn(1, new ReadOnlyDelegate(list));
    rename = MakeButton(LoadStr(Str::SettingsRename), page, qPrintable(QStringLiteral("btn%1Rename").arg(QLatin1String(suffix))), 0, 217, 120);
    remove = MakeButton(LoadStr(Str::SettingsDelete), page, qPrintable(QStringLiteral("btn%1Delete").arg(QLatin1String(suffix))), 126, 217, 120);
    checkPath = MakeButton(LoadStr(Str::SettingsCheckPath), page,
                           qPrintable(QStringLiteral("btn%1CheckPath").arg(QLatin1String(suffix))), 252, 217, 120);
    // list refers to the caller's member, so this is true exactly when lvSource was passed in. The
    // flag is copied into the click handlers, which still need it after this method has returned.
    const bool source = list == lvSource;
    QStringList& favorites = source ? m_sourceFavorites : m_targetFavorites;
    connect(rename, &QPushButton::clicked, this, [this, source] { source ? btnSourceRenameClick() : btnTargetRenameClick(); });
    connect(remove, &QPushButton::clicked, this, [this, source] { source ? btnSourceDeleteClick() : btnTargetDeleteClick(); });
    connect(checkPath, &QPushButton::clicked, this,
            [this, source] { source ? btnSourceCheckPathClick() : btnTargetCheckPathClick(); });
    // The lambda copies this pointer, because list is a parameter and gone after the return.
    // favorites is bound to a member of the form, so a reference to it stays good as long as the
    // form does.
    QTreeWidget* view = list;
    connect(list, &QTreeWidget::itemChanged, this,
            [this, view, &favorites](QTreeWidgetItem* item, int column) {
                if (column == 0)
                    FavoriteEdited(view, favorites, item);
            });
    return page;
}

QWidget* TSettingsForm::createFilterPage()
{
    auto* page = new QWidget;
    sgFilter = new FilterGrid(4, 2, page);
    sgFilter->setObjectName(QStringLiteral("sgFilter"));
    sgFilter->setGeometry(0, 0, 372, 240);
    sgFilter->setHorizontalHeaderLabels({ LoadStr(Str::SettingsColumnTitle), LoadStr(Str::SettingsColumnFilterMask) });
    sgFilter->setSelectionMode(QAbstractItemView::SingleSelection);
    sgFilter->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The grid starts with editing off; sgFilterSelectCell() sets the triggers anew whenever the
    // current cell changes, according to the row.
    sgFilter->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgFilter->setWordWrap(false);
    sgFilter->horizontalHeader()->setSectionsClickable(false);
    sgFilter->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    sgFilter->horizontalHeader()->setStretchLastSection(false);
    QHeaderView* handles = sgFilter->verticalHeader();
    handles->setSectionsMovable(true);
    handles->setSectionResizeMode(QHeaderView::Fixed);
    handles->setFixedWidth((11 * m_dialogUnit + 3) / 6);
    // Lifts the style's own minimum height, which could otherwise be more than the row height set
    // next. That height is 17 pixels for a text 12 high and 17 * 13 / 12 = 18 for one 13 high.
    handles->setMinimumSectionSize(1);
    handles->setDefaultSectionSize(17 * m_textHeight / 12);
    sgFilter->setColumnWidth(0, (190 * m_dialogUnit + 3) / 6);
    sgFilter->setColumnWidth(1, (150 * m_dialogUnit + 3) / 6);
    connect(handles, &QHeaderView::sectionMoved, this, [this](int, int oldVisual, int newVisual) {
        // The moveSection() call below emits sectionMoved again while this handler is still
        // running. Without the flag the handler would answer its own move.
        if (m_movingRow)
            return;
        // Keep the rows' visual order equal to their order in the model, which is the saved order.
        m_movingRow = true;
        // Only the header's view of the order has changed so far. It is put back, and
        // MoveFilterRow() moves the cells instead: dragging row 3 to place 1 ends with the headers
        // in their old order and the cells of row 3 in row 1.
        sgFilter->verticalHeader()->moveSection(newVisual, oldVisual);
        m_movingRow = false;
        MoveFilterRow(oldVisual, newVisual);
    });
    connect(sgFilter, &QTableWidget::currentCellChanged, this, [this](int row) { sgFilterSelectCell(row); });
    sgFilter->installEventFilter(this);
    return page;
}

void TSettingsForm::ReadSettings()
{
    // Without a file name in the context the default store is used. FormDestroy() chooses in the
    // same way, so that what is written is what the next dialog reads.
    SettingsKey key = m_context.settingsFile.isEmpty() ? SettingsKey() : SettingsKey(m_context.settingsFile);
    // Each box with the name of its setting and the value it takes when none is stored.
    // FormDestroy() writes under the same names, so the two lists have to change together.
    const std::pair<QCheckBox*, std::pair<const char*, bool>> booleans[] = {
        { cbShowHiddenFiles, { "ShowHiddenFiles", true } },
        { cbShowVirtualFolders, { "ShowVirtualFolders", false } },
        { cbHotTrack, { "HotTrack", false } },
        { cbFlatBtns, { "FlatBtns", true } },
        { cbRestoreAssociations, { "RestoreAssociations", true } },
        { cbAskForEachDisk, { "AskForEachDisk", false } },
        // On unless the user turned it off: a set that can be checked costs two small files.
        { cbWriteChecksums, { "WriteChecksums", true } },
    };
    for (const auto& [box, value] : booleans)
        box->setChecked(key.ReadBool(kSettings, QLatin1String(value.first), value.second));
    // Clamped as a 64-bit number before the cast: a stored 250 shows as 100 and a stored -5 as 0,
    // and a huge value cannot wrap round on its way to int.
    seRecoveryPercent->setValue(int(std::clamp<int64_t>(key.ReadInteger(kSettings, QStringLiteral("RecoveryPercent"), 0), 0, 100)));
    // The block size goes past the 32 bits of an integer setting for the raw kinds of set.
    int64_t blockSize = kDefaultBlockSize;
    // When the text cannot be read the default is put back, whatever the failed call left in
    // blockSize.
    if (!ReadBlockSize(key.ReadString(kSettings, QStringLiteral("DefaultBlockSize"), {}), blockSize))
        blockSize = kDefaultBlockSize;
    const int64_t bufferSize = key.ReadInteger(kSettings, QStringLiteral("DefaultBufferSize"), kDefaultBufferShown);
    // The stored size becomes the first entry of the list as well as the text. FillSizePresets()
    // adds the presets after it and leaves the text alone.
    for (auto [box, size] : { std::pair{ cbBytes, blockSize }, std::pair{ cbBuffer, bufferSize } }) {
        const QString text = FormatNumber(size);
        box->addItem(text);
        box->setEditText(text);
    }
    const int mode = key.ReadInteger(kSettings, QStringLiteral("SplitMode"), 0);
    // A stored index outside the list falls back to the first mode: with six modes, 5 is taken as
    // it is, while 6 and -1 become 0.
    cbMode->setCurrentIndex(mode >= 0 && mode < cbMode->count() ? mode : 0);
    ReadFilters(key);
}

void TSettingsForm::ReadFilters(SettingsKey& key)
{
    const QList<TFilter> filters = StoredFilters(key);
    // The grid keeps one data row even for a stored count of 0.
    sgFilter->setRowCount(std::max(int(filters.size()), 1));
    // Past the end of the list value() returns an empty filter, which fills the one row kept for
    // an empty list. The blank header item stands in for the row number the grid would show
    // without one.
    for (int row = 0; row < sgFilter->rowCount(); ++row) {
        SetFilterRow(row, filters.value(row));
        sgFilter->setVerticalHeaderItem(row, new QTableWidgetItem);
    }
}

// setItem() hands the new items to the grid, which deletes the ones they replace, so this serves
// both for filling a new row and for clearing an old one.
void TSettingsForm::SetFilterRow(int row, const TFilter& filter)
{
    sgFilter->setItem(row, 0, new QTableWidgetItem(filter.title));
    sgFilter->setItem(row, 1, new QTableWidgetItem(filter.mask));
}

void TSettingsForm::FillFavorites()
{
    FillFavoritesList(lvSource, m_sourceFavorites);
    FillFavoritesList(lvTarget, m_targetFavorites);
}

void TSettingsForm::FillFavoritesList(QTreeWidget* list, const QStringList& favorites)
{
    // Setting an icon or flags on an item of the tree emits itemChanged, which would send the rows
    // through FavoriteEdited() as if the user had renamed them.
    const QSignalBlocker quiet(list);
    list->clear();
    const QIcon folder = QFileIconProvider().icon(QFileIconProvider::Folder);
    for (const QString& entry : favorites) {
        // The first "=" divides title from path, so a path may contain more of them:
        // "Work=/data/a=b" gives the title "Work" and the path "/data/a=b". An entry without one
        // shows whole in both columns, since left(-1) and mid(0) each return all of it.
        const qsizetype equals = entry.indexOf(QLatin1Char('='));
        auto* item = new QTreeWidgetItem(list, { entry.left(equals), entry.mid(equals + 1, kMaxPathLength) });
        item->setIcon(0, folder);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

// The presets go behind the size that ReadSettings() put first, so the call has to follow the
// constructor. The flag tells FillBlockSizes() which of the two lists to give: false for block
// sizes, true for buffer sizes.
void TSettingsForm::FillSizePresets()
{
    QStringList sizes;
    FillBlockSizes(sizes, false);
    cbBytes->addItems(sizes);
    sizes.clear();
    FillBlockSizes(sizes, true);
    cbBuffer->addItems(sizes);
}

// Both OK and Cancel end here. On OK the two sizes are checked in turn, and the first unreadable
// one shows an error, brings up its page with the text selected and returns without closing.
// Cancel skips the checks, so a wrong size cannot hold the dialog open.
void TSettingsForm::done(int result)
{
    if (result == QDialog::Accepted) {
        // The dialog cannot store a size it cannot read: it stays open on the wrong box.
        m_pendingSizeError = nullptr;
        for (auto [box, label] : { std::pair{ cbBytes, laDefaultBlockSize }, std::pair{ cbBuffer, laDefaultBufferSize } }) {
            // Reports through m_pendingSizeError: still null afterwards means the size was
            // accepted and rewritten in its display form.
            SizeBoxExit(box);
            if (m_pendingSizeError) {
                // Cleared before the message opens. SizeBoxExit() has also queued
                // ShowPendingSizeError(), which would show a second error for the same box if it
                // still found one here.
                m_pendingSizeError = nullptr;
                QString name = label->text();
                // Turns the label into a name for the message: "&Size:" becomes "Size", without
                // shortcut mark and colon.
                name.remove(QLatin1Char('&'));
                if (name.endsWith(QLatin1Char(':')))
                    name.chop(1);
                m_context.dialogs->showMessage(this, MainDialogs::Icon::Critical, LoadStr(Str::AppTitle),
                                               LoadStr(Str::SizeBoxInvalid).arg(name, box->currentText()));
                rbSplitting->setChecked(true);
                ChangePage(PageSplitting);
                box->setFocus();
                box->lineEdit()->selectAll();
                return;
            }
        }
    }
    // Drops an error that a focus change may have left waiting, so that nothing is shown after the
    // dialog has closed.
    m_pendingSizeError = nullptr;
    QDialog::done(result);
}

// Writes the settings, and only after OK. Any other way of closing leaves the result different
// from Accepted, and nothing is stored.
void TSettingsForm::FormDestroy()
{
    if (result() != QDialog::Accepted)
        return;
    SettingsKey key = m_context.settingsFile.isEmpty() ? SettingsKey() : SettingsKey(m_context.settingsFile);
    key.WriteBool(kSettings, QStringLiteral("ShowHiddenFiles"), cbShowHiddenFiles->isChecked());
    key.WriteBool(kSettings, QStringLiteral("ShowVirtualFolders"), cbShowVirtualFolders->isChecked());
    key.WriteBool(kSettings, QStringLiteral("HotTrack"), cbHotTrack->isChecked());
    key.WriteBool(kSettings, QStringLiteral("FlatBtns"), cbFlatBtns->isChecked());
    key.WriteBool(kSettings, QStringLiteral("RestoreAssociations"), cbRestoreAssociations->isChecked());
    // done() let OK through only with both sizes readable.
    for (auto [box, ident] : { std::pair{ cbBytes, "DefaultBlockSize" }, std::pair{ cbBuffer, "DefaultBufferSize" } }) {
        int64_t size = 0;
        // Stored as plain digits and as text, because a block size may need more than 32 bits. The
        // formatted text in the box is for display, so the number is read back out of it first.
        if (ReadSizeBox(box, size))
            key.WriteString(kSettings, QLatin1String(ident), QString::number(size));
    }
    key.WriteInteger(kSettings, QStringLiteral("SplitMode"), cbMode->currentIndex());
    key.WriteBool(kSettings, QStringLiteral("AskForEachDisk"), cbAskForEachDisk->isChecked());
    key.WriteBool(kSettings, QStringLiteral("WriteChecksums"), cbWriteChecksums->isChecked());
    key.WriteInteger(kSettings, QStringLiteral("RecoveryPercent"), seRecoveryPercent->value());
    // Numbers the filters as they are kept, not by row. With a complete first row, a second
    // without a mask and a complete third, the third is written as Filter2 and FilterCount is 2,
    // so the numbers run from 1 without a gap.
    int kept = 0;
    for (int row = 0; row < sgFilter->rowCount(); ++row) {
        const QString title = sgFilter->item(row, 0) ? sgFilter->item(row, 0)->text() : QString();
        const QString mask = sgFilter->item(row, 1) ? sgFilter->item(row, 1)->text() : QString();
        if (!title.isEmpty() && !mask.isEmpty())
            key.WriteString(kSettings, QStringLiteral("Filter%1").arg(++kept), title + QLatin1Char('|') + mask);
    }
    key.WriteInteger(kSettings, QStringLiteral("FilterCount"), kept);
}

// ----- Pages, help and associations ----------------------------------------------------------

void TSettingsForm::ChangePage(int page)
{
    // An index outside the notebook is ignored, which also protects the lookup in descriptions
    // below: it holds one text a page, in page order, the two favorites pages sharing theirs.
    if (page < 0 || page >= Notebook1->count())
        return;
    Notebook1->setCurrentIndex(page);
    const Str descriptions[] = { Str::SettingsPageGeneral, Str::SettingsPageSplitting, Str::SettingsPageFavorites,
                                 Str::SettingsPageFavorites, Str::SettingsPageFilter };
    laDescription->setText(LoadStr(descriptions[page]));
    // A description longer than the band is wide takes two lines, the title moving up for them.
    const bool twoLines = laDescription->fontMetrics().horizontalAdvance(laDescription->text()) > laDescription->width();
    // Both layouts are set each time, since the page shown before may have needed the other one.
    // Two lines start at 22 and are 26 high, one line starts at 26 and is 16 high, and the title
    // moves between 0 and 6 to match.
    laDescription->setWordWrap(twoLines);
    laDescription->setGeometry(48, twoLines ? 22 : 26, laDescription->width(), twoLines ? 26 : 16);
    laSettingsTitle->move(48, twoLines ? 0 : 6);
}

void TSettingsForm::btnHelpClick()
{
    if (m_context.showHelp)
        m_context.showHelp(HelpTopicIds.value(Notebook1->currentIndex()));
}

void TSettingsForm::btnRestoreAssociationsClick()
{
    // Acts at once; neither OK nor Cancel undoes it. A folder that cannot be written leaves the
    // associations as they were, silently, as at start-up.
    RegisterSplitFileType(m_context.associations);
}

// ----- Size boxes ----------------------------------------------------------------------------

void TSettingsForm::cbBytesExit()
{
    SizeBoxExit(cbBytes);
}

void TSettingsForm::cbBufferExit()
{
    SizeBoxExit(cbBuffer);
}

// Tidies a size box after the user leaves it, and serves done() as its check. A size that can be
// read is rewritten in the display format; one that cannot stays as typed and is noted in
// m_pendingSizeError.
void TSettingsForm::SizeBoxExit(QComboBox* box)
{
    if (trimText(box->currentText()).isEmpty()) {
        box->setEditText(FormatNumber(kDefaultBlockSize));
        return;
    }
    int64_t size = 0;
    if (ReadSizeBox(box, size)) {
        box->setEditText(FormatNumber(size));
        return;
    }
    // The box keeps its text; the error shows once the focus change has finished, and not at
    // all when the change was a click on Cancel or OK, which speak for themselves.
    m_pendingSizeError = box;
    // A delay of 0 runs the call once the events at hand are dealt with. By then a click on OK or
    // Cancel has had its chance to reach done(), which clears the pending box.
    QTimer::singleShot(0, this, [this] { ShowPendingSizeError(); });
}

bool TSettingsForm::ReadSizeBox(const QComboBox* box, int64_t& size) const
{
    // The block size is read as a 64-bit number, the buffer size as an int. When the buffer text
    // cannot be read, size keeps the value the caller gave it.
    if (box == cbBytes)
        return ReadBlockSize(box->currentText(), size);
    int number = 0;
    if (!ReadNumber(box->currentText(), number))
        return false;
    size = number;
    return true;
}

void TSettingsForm::ShowPendingSizeError()
{
    // Cleared before the message is shown, so that the error is told once even if several calls
    // were queued. A null box means that done() has dealt with it or that an earlier call has
    // shown it.
    QComboBox* box = m_pendingSizeError;
    m_pendingSizeError = nullptr;
    if (!box || !isVisible())
        return;
    m_context.dialogs->showMessage(this, MainDialogs::Icon::Critical, LoadStr(Str::AppTitle),
                                   FormatStr(Str::NotValidInteger, NumberText(box->currentText())));
}

// Sees the events of the size boxes, the disk check box and the filter grid before they do.
// Returning true swallows an event; whatever is not claimed here goes on to the base class and
// then to the widget.
bool TSettingsForm::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == cbBytes || watched == cbBuffer) && event->type() == QEvent::FocusOut) {
        // Opening the drop-down list or switching to another window takes the focus too, but the
        // user has not finished with the box then, so a half-typed size is left alone.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            SizeBoxExit(static_cast<QComboBox*>(watched));
    }
    if (SizeBoxDropsKey(*cbBytes, watched, event))
        return true;
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The line edit inside the combo box is an object of its own, so it is tested beside the
        // box. F1 is swallowed even when the context has no showHelp, so the key ends here in
        // either case.
        if (key->key() == Qt::Key_F1 && (watched == cbBytes || watched == cbBytes->lineEdit() || watched == cbAskForEachDisk)) {
            if (m_context.showHelp)
                m_context.showHelp(watched == cbAskForEachDisk ? QStringLiteral("1007") : QStringLiteral("1003"));
            return true;
        }
        if (watched == sgFilter && sgFilterKeyPress(key))
            return true;
    }
    // Not swallowed: the grid still gets the release after sgFilterKeyUp() has acted on it.
    if (watched == sgFilter && event->type() == QEvent::KeyRelease)
        sgFilterKeyUp(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

// ----- Favorites -----------------------------------------------------------------------------

void TSettingsForm::btnSourceRenameClick() { RenameFavorite(lvSource); }
void TSettingsForm::btnSourceDeleteClick() { DeleteFavorite(lvSource, m_sourceFavorites); }
void TSettingsForm::btnSourceCheckPathClick() { CheckFavoritePath(lvSource); }
void TSettingsForm::btnTargetRenameClick() { RenameFavorite(lvTarget); }
void TSettingsForm::btnTargetDeleteClick() { DeleteFavorite(lvTarget, m_targetFavorites); }
void TSettingsForm::btnTargetCheckPathClick() { CheckFavoritePath(lvTarget); }

void TSettingsForm::RenameFavorite(QTreeWidget* list)
{
    // An item can stay current after its selection is gone. Requiring both keeps the button from
    // acting on a row that is not highlighted; DeleteFavorite() and CheckFavoritePath() test the
    // same way.
    QTreeWidgetItem* item = list->currentItem();
    if (!item || !item->isSelected())
        return;
    list->setFocus();
    list->editItem(item, 0);
}

void TSettingsForm::DeleteFavorite(QTreeWidget* list, QStringList& favorites)
{
    QTreeWidgetItem* item = list->currentItem();
    if (!item || !item->isSelected())
        return;
    // Row and list index are the same number, because FillFavoritesList() adds one row an entry,
    // in order. Both sides lose the same position here, which keeps later edits on the right
    // entry.
    const int row = list->indexOfTopLevelItem(item);
    delete list->takeTopLevelItem(row);
    if (row < favorites.size())
        favorites.removeAt(row);
}

void TSettingsForm::CheckFavoritePath(QTreeWidget* list)
{
    QTreeWidgetItem* item = list->currentItem();
    if (!item || !item->isSelected())
        return;
    if (QFileInfo(item->text(1)).isDir())
        m_context.dialogs->showMessage(this, MainDialogs::Icon::Information, LoadStr(Str::InformationCaption),
                                       LoadStr(Str::PathExists));
    else
        m_context.dialogs->showMessage(this, MainDialogs::Icon::Warning, LoadStr(Str::WarningCaption),
                                       LoadStr(Str::PathNotExists));
}

// Carries a title edited in the tree over to the stored list. The row number finds the entry, and
// the path is taken from the entry, so the change touches the title alone.
void TSettingsForm::FavoriteEdited(QTreeWidget* list, QStringList& favorites, QTreeWidgetItem* item)
{
    const int row = list->indexOfTopLevelItem(item);
    if (row < 0 || row >= favorites.size())
        return;
    const QString entry = favorites.at(row);
    const qsizetype equals = entry.indexOf(QLatin1Char('='));
    const QString title = item->text(0);
    // An emptied title would leave a nameless menu item: the old one comes back.
    if (!IsFavoriteTitleAcceptable(title)) {
        // Putting the old title back is a change of the item too; unblocked, it would call this
        // method again.
        const QSignalBlocker quiet(list);
        item->setText(0, entry.left(equals));
        return;
    }
    // Renaming "Work=/data" to "Jobs" gives "Jobs=/data". For an entry without "=", equals is -1
    // and mid(0) returns all of it, so "/data" becomes "Jobs=/data".
    favorites[row] = title + QLatin1Char('=') + entry.mid(equals + 1);
}

// ----- Filter Designer -----------------------------------------------------------------------

bool TSettingsForm::IsProtectedRow(int row) const
{
    // A protected row is known by its title and not by its place, so it stays protected after
    // being dragged elsewhere. A row the user gives the same title is protected as well. A missing
    // row or cell counts as an empty title.
    const QTableWidgetItem* item = row >= 0 ? sgFilter->item(row, 0) : nullptr;
    const QString title = item ? item->text() : QString();
    return title == FilterFromText(LoadStr(Str::FilterAllFiles)).title
        || title == FilterFromText(LoadStr(Str::FilterTalvoSplit)).title;
}

void TSettingsForm::sgFilterSelectCell(int row)
{
    // The triggers belong to the whole grid, so they have to be set again each time another row
    // becomes current. On a protected row the cells can be selected but not edited.
    sgFilter->setEditTriggers(IsProtectedRow(row) ? QAbstractItemView::NoEditTriggers
                                                  : QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                                        | QAbstractItemView::EditKeyPressed
                                                        | QAbstractItemView::AnyKeyPressed);
}

bool TSettingsForm::sgFilterKeyPress(QKeyEvent* event)
{
    // Characters typed on a protected row neither edit it nor search the grid; keys without a
    // character (arrows, Enter, Esc, Tab) keep their work.
    const QString text = event->text();
    if (!IsProtectedRow(sgFilter->currentRow()) || text.isEmpty() || (event->modifiers() & Qt::ControlModifier))
        return false;
    const QChar typed = text.at(0);
    // True swallows the key. On a protected row "a" (0x61) is swallowed, while Enter (0x0d) and
    // Delete (0x7f) lie outside the range and pass.
    return typed.unicode() >= 0x20 && typed.unicode() != 0x7f;
}

void TSettingsForm::sgFilterKeyUp(QKeyEvent* event)
{
    // Skips the releases a held key repeats, so holding Insert adds one row and not many. Nothing
    // is done while a cell is being edited either, when Delete and the arrows are meant for the
    // text.
    if (event->isAutoRepeat() || static_cast<FilterGrid*>(sgFilter)->Editing())
        return;
    // On the release the grid has already handled the press, so this is the row the key has led
    // to, or -1 when no cell is current.
    const int row = sgFilter->currentRow();
    auto cellText = [this](int r, int c) {
        const QTableWidgetItem* item = sgFilter->item(r, c);
        return item ? item->text() : QString();
    };
    switch (event->key()) {
    case Qt::Key_Down:
        // Down adds a row only below a last row with both title and mask filled in, so pressing it
        // again on the new, empty row adds no more.
        if (row >= 0 && row == sgFilter->rowCount() - 1 && !trimText(cellText(row, 0)).isEmpty() && !trimText(cellText(row, 1)).isEmpty()) {
            AppendFilterRow();
            sgFilter->setCurrentCell(row + 1, std::max(sgFilter->currentColumn(), 0));
        }
        break;
    case Qt::Key_Insert:
        AppendFilterRow();
        break;
    case Qt::Key_Delete:
        if (row < 0 || IsProtectedRow(row))
            break;
        if (sgFilter->rowCount() > 1) {
            sgFilter->removeRow(row);
        } else {
            // The last remaining row is emptied instead of removed, as the grid keeps at least
            // one. The current cell does not change by this and emits no signal, so the triggers
            // are set by hand.
            SetFilterRow(row, {});
            sgFilterSelectCell(row);
        }
        break;
    default:
        break;
    }
}

// Adds at the end, whichever row is current. The cells get items at once, so that the row looks
// and behaves like those from ReadFilters().
void TSettingsForm::AppendFilterRow()
{
    const int row = sgFilter->rowCount();
    sgFilter->insertRow(row);
    sgFilter->setVerticalHeaderItem(row, new QTableWidgetItem);
    SetFilterRow(row, {});
}

void TSettingsForm::MoveFilterRow(int fromRow, int toRow)
{
    if (fromRow == toRow)
        return;
    const int column = sgFilter->currentColumn();
    // removeRow() deletes the items still in the row, so they are taken out first and belong to
    // this method until setItem() hands them back.
    QTableWidgetItem* title = sgFilter->takeItem(fromRow, 0);
    QTableWidgetItem* mask = sgFilter->takeItem(fromRow, 1);
    sgFilter->removeRow(fromRow);
    // toRow counts in the finished order, so it needs no correction after the removal. Moving A
    // from 0 to 2 in A B C D leaves B C D, and inserting at 2 gives B C A D; moving D from 3 to 1
    // gives A D B C.
    sgFilter->insertRow(toRow);
    sgFilter->setVerticalHeaderItem(toRow, new QTableWidgetItem);
    sgFilter->setItem(toRow, 0, title);
    sgFilter->setItem(toRow, 1, mask);
    // Keeps the moved row current in the column used before, or in the first if there was none.
    // The change of cell also lets sgFilterSelectCell() set the triggers for it.
    sgFilter->setCurrentCell(toRow, std::max(column, 0));
}
