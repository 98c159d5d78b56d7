// The settings dialog offscreen: what it shows for stored and missing values, the size boxes,
// the Filter Designer's keys and protected rows, the favorites pages, and what OK and Cancel
// leave behind in the settings file and the main window. Message boxes and the dialog's run go
// through a recording MainDialogs.

#include "RecordingDialogs.h"
#include "CheckBox95.h"
#include "DriveInfo.h"
#include "Main.h"
#include "MainDialogs.h"
#include "SetsForm.h"
#include "SettingsKey.h"
#include "ShellTree.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

using Rows = QList<QStringList>;

} // namespace

// Drives the settings dialog in two ways: on its own through makeForm, and from the main window's
// settings button through makeWindow, where a runDialog function acts as the user and returns the
// result. Both use one settings file in a folder made anew by init. Stored values have to be
// written before a form or window is built, and are read back from the file once the dialog has
// been accepted or rejected. Messages are recorded rather than shown, so tests compare their
// texts, and m_helpTopics collects the help topics asked for by the forms of makeForm.
class TestSettingsDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowKeepsItsChoicesUntilANewDefault();

    void defaultsWithNothingStored();
    void storedMode_data();
    void storedMode();
    void acceleratorsAreUniqueOnEachPage();
    void storedBlockSize_data();
    void storedBlockSize();
    void storedWriteChecksums_data();
    void storedWriteChecksums();
    void storedFilters_data();
    void storedFilters();
    void protectedRows();
    void gridKeys();
    void savedFiltersHaveNoGaps();
    void sizeBoxExitRules_data();
    void sizeBoxExitRules();
    void sizeBoxTyping();
    void okRefusedForUnreadableSize();
    void favoritesPage();
    void cancelKeepsEverything();
    void okWritesAndWindowApplies();
    void helpAndAssociationsNow();
    void helpStaysUsableBesideTheDialog();

private:
    std::unique_ptr<TSettingsForm> makeForm(const QStringList& source = {}, const QStringList& target = {});
    void write(const QString& ident, const QString& value)
    {
        SettingsKey(m_settingsFile).WriteString(QStringLiteral("Settings"), ident, value);
    }
    QString stored(const QString& ident) const
    {
        // Opens the file anew on each call, so it sees what the dialog has just left there. A
        // missing key gives an empty string.
        return QSettings(m_settingsFile, QSettings::IniFormat).value(QStringLiteral("Settings/") + ident).toString();
    }
    static Rows gridRows(const QTableWidget* grid);
    // Shows the dialog at the Filter Designer with the grid focused.
    static bool showFilterPage(TSettingsForm& form)
    {
        form.show();
        // Reported as false because QVERIFY returns without a value and so can't stand in a bool
        // function; the callers wrap the call in QVERIFY. Keys sent to a grid that isn't shown and
        // focused would prove nothing.
        if (!QTest::qWaitForWindowExposed(&form))
            return false;
        form.rbFilter->click();
        form.sgFilter->setFocus();
        return true;
    }
    static void setRows(QTableWidget* grid, const Rows& rows);
    std::unique_ptr<TMainFormTalvoSplit> makeWindow(RecordingDialogs*& dialogs);

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_settingsFile;
    // Used by the forms of makeForm through a plain pointer. It lives as long as the test object,
    // so init has to empty it.
    RecordingDialogs m_dialogs;
    QStringList m_helpTopics;
};

void TestSettingsDialog::initTestCase()
{
    // Group separators in the expected sizes are commas only under a fixed locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QStandardPaths::setTestModeEnabled(true);
}

void TestSettingsDialog::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_settingsFile = m_dir->filePath(QStringLiteral("talvosplit.ini"));
    // One test object serves all tests; without this, the message counts would include those of
    // earlier tests.
    m_dialogs.messages.clear();
    m_helpTopics.clear();
    SetDriveTypeOverride([](const QString&) { return DriveType::Fixed; });
}

void TestSettingsDialog::cleanup()
{
    SetDriveTypeOverride(nullptr);
}

// Builds the form the way a caller would: the context first, then favorites and size presets as
// separate steps after the constructor. The favorites are passed in as "title=path" lines rather
// than read from the settings file. The help callback captures this, so a form mustn't outlive the
// test object.
std::unique_ptr<TSettingsForm> TestSettingsDialog::makeForm(const QStringList& source, const QStringList& target)
{
    TSettingsContext context;
    context.settingsFile = m_settingsFile;
    context.associations = { m_dir->filePath(QStringLiteral("share")), m_dir->filePath(QStringLiteral("talvosplit")) };
    context.dialogs = &m_dialogs;
    context.showHelp = [this](const QString& topic) { m_helpTopics << topic; };
    auto form = std::make_unique<TSettingsForm>(std::move(context), source, target);
    form->FillFavorites();
    form->FillSizePresets();
    return form;
}

Rows TestSettingsDialog::gridRows(const QTableWidget* grid)
{
    Rows rows;
    for (int row = 0; row < grid->rowCount(); ++row) {
        QStringList cells;
        // A cell that was never filled has no item; it reads as empty text, so an untouched row
        // and a blanked one compare equal.
        for (int column = 0; column < 2; ++column)
            cells << (grid->item(row, column) ? grid->item(row, column)->text() : QString());
        rows << cells;
    }
    return rows;
}

void TestSettingsDialog::setRows(QTableWidget* grid, const Rows& rows)
{
    // The rows must exist first, as setItem ignores a cell outside the table. The table owns the
    // new items and deletes those they replace.
    grid->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row)
        for (int column = 0; column < 2; ++column)
            grid->setItem(row, column, new QTableWidgetItem(rows[row][column]));
}

// Hands back the recorder in dialogs while the window owns it, so the pointer is good only as long
// as that window. Every call sets it again for the new window. Association writing is switched off
// in the file first, or the window would do it at each start.
std::unique_ptr<TMainFormTalvoSplit> TestSettingsDialog::makeWindow(RecordingDialogs*& dialogs)
{
    SettingsKey(m_settingsFile).WriteBool(QStringLiteral("Settings"), QStringLiteral("RestoreAssociations"), false);
    TMainFormOptions options;
    options.programFolder = m_dir->filePath(QStringLiteral("bin"));
    options.settingsFile = m_settingsFile;
    options.dataFolder = m_dir->filePath(QStringLiteral("share"));
    auto owned = std::make_unique<RecordingDialogs>();
    // Taken before the move below, which leaves owned empty.
    dialogs = owned.get();
    options.dialogs = std::move(owned);
    return std::make_unique<TMainFormTalvoSplit>(std::move(options));
}

// ----- What the dialog shows -----------------------------------------------------------------

void TestSettingsDialog::defaultsWithNothingStored()
{
    const auto form = makeForm();
    QVERIFY(form->cbShowHiddenFiles->isChecked());
    QVERIFY(!form->cbShowVirtualFolders->isChecked());
    QVERIFY(!form->cbHotTrack->isChecked());
    QVERIFY(form->cbFlatBtns->isChecked());
    QVERIFY(form->cbRestoreAssociations->isChecked());
    QVERIFY(!form->cbAskForEachDisk->isChecked());
    QVERIFY(form->cbWriteChecksums->isChecked());
    QCOMPARE(form->cbBytes->currentText(), QStringLiteral("1,457,664"));
    QCOMPARE(form->cbBuffer->currentText(), QStringLiteral("102,400"));
    QCOMPARE(form->cbMode->currentText(), QStringLiteral("Default splitting"));
    QCOMPARE(gridRows(form->sgFilter), (Rows { { "All Files", "*.*" }, { "Talvo split File", "*.tvo" },
                                               { "WinSplit File", "*.wsp" }, { "Windows Media Audio File", "*.wma" } }));
    QCOMPARE(form->Notebook1->currentIndex(), int(TSettingsForm::PageGeneral));
    QVERIFY(form->rbGeneral->isChecked());
    QCOMPARE(form->windowTitle(), QStringLiteral("Talvo split"));

    // The current value heads each list, the presets follow, repeating it where it is one.
    QCOMPARE(form->cbBytes->count(), 1 + 30);
    // Index 0 is the current value, so the presets begin at 1 and the total is one more than their
    // number.
    QCOMPARE(form->cbBytes->itemText(1), QStringLiteral("4,294,967,295"));
    QCOMPARE(form->cbBytes->itemText(0), QStringLiteral("1,457,664"));
    QVERIFY(form->cbBytes->findText(QStringLiteral("1,457,664"), Qt::MatchExactly) == 0);
    int repeats = 0;
    for (int i = 0; i < form->cbBytes->count(); ++i)
        repeats += form->cbBytes->itemText(i) == QLatin1String("1,457,664");
    QCOMPARE(repeats, 2);
    QCOMPARE(form->cbBuffer->count(), 1 + 17);
    QCOMPARE(form->cbBuffer->itemText(1), QStringLiteral("681,984,000"));
    // The last preset equals the current buffer size, so this list, too, has its value twice.
    QCOMPARE(form->cbBuffer->itemText(17), QStringLiteral("102,400"));

    // Each selector shows its page and description.
    form->rbFilter->click();
    QCOMPARE(form->Notebook1->currentIndex(), int(TSettingsForm::PageFilter));
    QVERIFY(form->laDescription->text().startsWith(QLatin1String("Use the Filter Designer")));
    form->rbTargetFavorites->click();
    QCOMPARE(form->Notebook1->currentIndex(), int(TSettingsForm::PageTargetFavorites));
    QCOMPARE(form->laDescription->text(), QStringLiteral("Use buttons Rename, Delete and Check Path for change of the list"));
}

void TestSettingsDialog::storedMode_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("shown");
    // Numbers outside the list and text that isn't a number show the first mode; 4 is taken as
    // stored.
    QTest::newRow("-1") << "-1" << 0;
    QTest::newRow("7") << "7" << 0;
    QTest::newRow("not a number") << "two" << 0;
    QTest::newRow("4") << "4" << 4;
}

void TestSettingsDialog::storedMode()
{
    QFETCH(QString, stored);
    QFETCH(int, shown);
    write(QStringLiteral("SplitMode"), stored);
    // A valid size next to a damaged mode shows that one bad value doesn't reset the others.
    write(QStringLiteral("DefaultBlockSize"), QStringLiteral("2048"));
    QCOMPARE(makeForm()->cbMode->currentIndex(), shown);
    QCOMPARE(makeForm()->cbBytes->itemText(0), QStringLiteral("2,048"));
}

// Compares the Alt keys of the controls outside the notebook together with those of one page at a
// time. Two pages may use the same key, since only one of them is visible, but a page may not
// repeat a key of the surrounding dialog.
void TestSettingsDialog::acceleratorsAreUniqueOnEachPage()
{
    const auto form = makeForm();
    // The controls outside the pages are there with every page.
    auto mnemonics = [](const QList<QWidget*>& controls) {
        QStringList keys;
        for (const QWidget* control : controls) {
            QString caption;
            // A label's key moves the focus to its buddy, so a label without one is left out. Any
            // other control keeps an empty caption and yields no key.
            if (auto* button = qobject_cast<const QAbstractButton*>(control))
                caption = button->text();
            else if (auto* label = qobject_cast<const QLabel*>(control); label && label->buddy())
                caption = label->text();
            const QKeySequence sequence = QKeySequence::mnemonic(caption);
            // The key comes first and the object name after a blank: sorting then puts equal keys
            // side by side, and a failure can name both controls.
            if (!sequence.isEmpty())
                keys << sequence.toString() + QLatin1Char(' ') + control->objectName();
        }
        return keys;
    };
    QList<QWidget*> common;
    for (QWidget* control : form->findChildren<QWidget*>()) {
        if (!form->Notebook1->isAncestorOf(control))
            common << control;
    }
    for (int page = 0; page < form->Notebook1->count(); ++page) {
        QStringList keys = mnemonics(common + form->Notebook1->widget(page)->findChildren<QWidget*>());
        keys.sort();
        // After the sort it is enough to compare each entry with the one before it, by the part
        // ahead of the blank.
        for (int i = 1; i < keys.size(); ++i)
            QVERIFY2(keys[i].section(QLatin1Char(' '), 0, 0) != keys[i - 1].section(QLatin1Char(' '), 0, 0),
                     qPrintable(QStringLiteral("page %1: %2 / %3").arg(page).arg(keys[i - 1], keys[i])));
    }
}

void TestSettingsDialog::storedBlockSize_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("past 32 bits") << "3000000000" << "3,000,000,000";
    // 2^32 - 1 is the largest size taken; one more, in the next row, falls back to the default.
    QTest::newRow("largest") << "4294967295" << "4,294,967,295";
    QTest::newRow("too large") << "4294967296" << "1,457,664";
}

void TestSettingsDialog::storedBlockSize()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    write(QStringLiteral("DefaultBlockSize"), stored);
    auto form = makeForm();
    QCOMPARE(form->cbBytes->currentText(), shown);
    // OK writes back what the box shows, past 32 bits too.
    form->accept();
    form.reset();
    // Stored as digits without separators. In the "too large" row OK thus replaces the damaged
    // value with the default shown. this-> is needed because the fetched column stored hides the
    // method of that name.
    QCOMPARE(this->stored(QStringLiteral("DefaultBlockSize")), NumberText(shown));
}

void TestSettingsDialog::storedWriteChecksums_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("checked");
    QTest::newRow("off") << "0" << false;
    QTest::newRow("on") << "1" << true;
    // Unreadable text gives the default, which is on, and not "off".
    QTest::newRow("not a number") << "no" << true;
}

void TestSettingsDialog::storedWriteChecksums()
{
    QFETCH(QString, value);
    QFETCH(bool, checked);
    write(QStringLiteral("WriteChecksums"), value);
    auto form = makeForm();
    QCOMPARE(form->cbWriteChecksums->isChecked(), checked);
    // After OK, the box's state is stored as "0" or "1", like every other Boolean.
    form->cbWriteChecksums->setChecked(!checked);
    form->accept();
    form.reset();
    // The box was flipped before OK, so a box that came up checked ends as "0". That proves the
    // new state is written, not the old value kept.
    QCOMPARE(stored(QStringLiteral("WriteChecksums")), checked ? QStringLiteral("0") : QStringLiteral("1"));
}

void TestSettingsDialog::storedFilters_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<Rows>("rows");
    // More values than the first two rows count: filters beyond the count stay out of the grid.
    const QStringList five = { "A|*.a", "B|*.b", "C|*.c", "D|*.d", "E|*.e" };
    QTest::newRow("three") << "3" << five << Rows { { "A", "*.a" }, { "B", "*.b" }, { "C", "*.c" } };
    QTest::newRow("four") << "4" << five << Rows { { "A", "*.a" }, { "B", "*.b" }, { "C", "*.c" }, { "D", "*.d" } };
    QTest::newRow("five") << "5" << five
                          << Rows { { "A", "*.a" }, { "B", "*.b" }, { "C", "*.c" }, { "D", "*.d" }, { "E", "*.e" } };
    // The count decides the number of rows; each absent value becomes an "Error" row for all
    // files.
    QTest::newRow("missing values") << "3" << QStringList { "A|*.a" }
                                    << Rows { { "A", "*.a" }, { "Error", "*.*" }, { "Error", "*.*" } };
    // Only the first bar separates: "Odd|a|b" has the title Odd and the mask a|b. Without a bar
    // the text is all mask.
    QTest::newRow("no bar, bar in the mask") << "2" << QStringList { "*.txt", "Odd|a|b" }
                                             << Rows { { "", "*.txt" }, { "Odd", "a|b" } };
    QTest::newRow("count not a number") << "x" << five
                                        << Rows { { "All Files", "*.*" }, { "Talvo split File", "*.tvo" },
                                                  { "WinSplit File", "*.wsp" }, { "Windows Media Audio File", "*.wma" } };
    // The grid is never left without a row, as there would be nothing to type into.
    QTest::newRow("zero keeps one row") << "0" << five << Rows { { "", "" } };
}

void TestSettingsDialog::storedFilters()
{
    QFETCH(QString, count);
    QFETCH(QStringList, values);
    QFETCH(Rows, rows);
    write(QStringLiteral("FilterCount"), count);
    // The keys count from 1, the list from 0.
    for (int i = 0; i < values.size(); ++i)
        write(QStringLiteral("Filter%1").arg(i + 1), values[i]);
    QCOMPARE(gridRows(makeForm()->sgFilter), rows);
}

// ----- Filter Designer -----------------------------------------------------------------------

void TestSettingsDialog::protectedRows()
{
    const auto form = makeForm();
    QTableWidget* grid = form->sgFilter;
    QVERIFY(showFilterPage(*form));

    // Typing and Delete leave both protected rows as they are.
    for (int row : { 0, 1 }) {
        // Making a row current is what switches the grid's edit triggers, so it comes before they
        // are read and before any key is sent.
        grid->setCurrentCell(row, 0);
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QTest::keyClicks(grid, QStringLiteral("xy"));
        QTest::keyClick(grid, Qt::Key_Delete);
        QCOMPARE(grid->rowCount(), 4);
    }
    QCOMPARE(gridRows(grid).mid(0, 2), (Rows { { "All Files", "*.*" }, { "Talvo split File", "*.tvo" } }));

    // A moved protected row stays protected; the row moved past it is editable and deletable.
    grid->verticalHeader()->moveSection(0, 2);
    QCOMPARE(gridRows(grid).mid(0, 3),
             (Rows { { "Talvo split File", "*.tvo" }, { "WinSplit File", "*.wsp" }, { "All Files", "*.*" } }));
    QVERIFY(form->IsProtectedRow(2));
    // WinSplit File is now in row 1, one of the places that were protected above. Being editable
    // here shows that protection goes with the title and not the row number.
    grid->setCurrentCell(1, 1);
    QVERIFY(grid->editTriggers() & QAbstractItemView::AnyKeyPressed);
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(gridRows(grid), (Rows { { "Talvo split File", "*.tvo" }, { "All Files", "*.*" },
                                     { "Windows Media Audio File", "*.wma" } }));
    // A row given a protected title becomes protected.
    grid->item(2, 0)->setText(QStringLiteral("All Files"));
    grid->setCurrentCell(2, 1);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Follows Down, Insert and Delete through the grid: Down extends it only past a complete last row,
// Insert always adds at the bottom, and Delete never leaves it empty. The keys are real key
// events, so the grid has to be shown and focused first.
void TestSettingsDialog::gridKeys()
{
    const auto form = makeForm();
    QTableWidget* grid = form->sgFilter;
    QVERIFY(showFilterPage(*form));

    // Down on a last row whose mask is only blanks adds nothing.
    setRows(grid, { { "All Files", "*.*" }, { "Text", "   " } });
    grid->setCurrentCell(1, 1);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->rowCount(), 2);
    // On a complete last row it adds one and moves into it, same column.
    grid->item(1, 1)->setText(QStringLiteral("*.txt"));
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->currentRow(), 2);
    QCOMPARE(grid->currentColumn(), 1);
    // Insert in the first data row appends an empty row at the bottom.
    grid->setCurrentCell(0, 0);
    QTest::keyClick(grid, Qt::Key_Insert);
    QCOMPARE(gridRows(grid), (Rows { { "All Files", "*.*" }, { "Text", "*.txt" }, { "", "" }, { "", "" } }));
    // Delete removes rows down to the last one, which it clears.
    setRows(grid, { { "Text", "*.txt" } });
    grid->setCurrentCell(0, 0);
    QTest::keyClick(grid, Qt::Key_Delete);
    QCOMPARE(gridRows(grid), (Rows { { "", "" } }));
}

void TestSettingsDialog::savedFiltersHaveNoGaps()
{
    // A leftover from a longer list. It lies beyond the count saved below, so it stays in the file
    // without being read as a filter.
    write(QStringLiteral("Filter3"), QStringLiteral("Old|*.old"));
    {
        const auto form = makeForm();
        // Rows without a title or without a mask aren't saved, and the rest are numbered without
        // them: A becomes Filter1 and C, from the third row, Filter2.
        setRows(form->sgFilter, { { "A", "*.a" }, { "", "*.b" }, { "C", "*.c" }, { "D", "" } });
        form->done(QDialog::Accepted);
    }
    QCOMPARE(stored(QStringLiteral("FilterCount")), QStringLiteral("2"));
    QCOMPARE(stored(QStringLiteral("Filter1")), QStringLiteral("A|*.a"));
    QCOMPARE(stored(QStringLiteral("Filter2")), QStringLiteral("C|*.c"));
    QCOMPARE(stored(QStringLiteral("Filter3")), QStringLiteral("Old|*.old"));
}

// ----- Size boxes ----------------------------------------------------------------------------

void TestSettingsDialog::sizeBoxExitRules_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("error");
    // Both boxes are taken through the same two cases; their limits, further down, differ.
    for (const char* box : { "cbBytes", "cbBuffer" }) {
        const QByteArray name(box);
        // Blanks alone count as empty. The buffer box gets 1,457,664 here as well, not the 102,400
        // it starts with.
        QTest::newRow(name + " empty") << box << " \t" << "1,457,664" << "";
        // Blanks and commas are dropped wherever they stand, and the digits 2048000 are grouped
        // afresh.
        QTest::newRow(name + " grouped") << box << "2 048,000" << "2,048,000" << "";
    }
    // The buffer is a 32-bit integer; a default block may be as large as a raw set's block.
    QTest::newRow("cbBuffer largest") << "cbBuffer" << "2147483647" << "2,147,483,647" << "";
    // What can't be used stays in the box for correction. The message quotes it without
    // separators.
    QTest::newRow("cbBuffer too large") << "cbBuffer" << "2,147,483,648" << "2,147,483,648"
                                        << "'2147483648' is not a valid integer value.";
    QTest::newRow("cbBytes past 32 bits") << "cbBytes" << "2147483648" << "2,147,483,648" << "";
    QTest::newRow("cbBytes largest") << "cbBytes" << "4294967295" << "4,294,967,295" << "";
    QTest::newRow("cbBytes too large") << "cbBytes" << "4,294,967,296" << "4,294,967,296"
                                       << "'4294967296' is not a valid integer value.";
    // "12k" isn't taken as 12: a letter makes the whole text unreadable.
    QTest::newRow("cbBuffer letters") << "cbBuffer" << "12k" << "12k" << "'12k' is not a valid integer value.";
}

void TestSettingsDialog::sizeBoxExitRules()
{
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, error);
    const auto form = makeForm();
    form->show();
    // Focus changes reach the controls only in an active window, and the rule under test runs when
    // the box loses the focus.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // The size boxes are on this page; a control on a hidden page can't take the focus.
    form->rbSplitting->click();
    auto* sizeBox = form->findChild<QComboBox*>(box);
    sizeBox->setFocus();
    // Sets the text without the key filter of the box, so letters get in as well.
    sizeBox->setEditText(typed);
    form->cbMode->setFocus(Qt::TabFocusReason);     // leaving the box
    QCOMPARE(sizeBox->currentText(), shown);
    // Retried, since the message may come from the event loop after the focus has moved.
    QTRY_COMPARE(int(m_dialogs.messages.size()), error.isEmpty() ? 0 : 1);
    if (!error.isEmpty()) {
        QCOMPARE(m_dialogs.messages.front().text, error);
        QCOMPARE(m_dialogs.messages.front().icon, MainDialogs::Icon::Critical);
    }
}

void TestSettingsDialog::sizeBoxTyping()
{
    const auto form = makeForm();
    form->cbBytes->setEditText(QString());
    form->cbBuffer->setEditText(QString());
    // The block size box drops the letter and the minus as they are typed and keeps digits, commas
    // and blanks, while the buffer box below lets the letter through.
    QTest::keyClicks(form->cbBytes, QStringLiteral("1a,0-2 4"));
    QCOMPARE(form->cbBytes->currentText(), QStringLiteral("1,02 4"));
    QTest::keyClicks(form->cbBuffer, QStringLiteral("1a"));
    QCOMPARE(form->cbBuffer->currentText(), QStringLiteral("1a"));
    // A preset replaces the text.
    form->cbBytes->setCurrentIndex(form->cbBytes->findText(QStringLiteral("1,024")));
    QCOMPARE(form->cbBytes->currentText(), QStringLiteral("1,024"));
}

void TestSettingsDialog::okRefusedForUnreadableSize()
{
    write(QStringLiteral("DefaultBufferSize"), QStringLiteral("4096"));
    const auto form = makeForm();
    form->show();
    // An empty box is no error: OK fills it with 1,457,664, as leaving the box does. Only the
    // buffer below stands in the way.
    form->cbBytes->setEditText(QString());
    form->cbBuffer->setEditText(QStringLiteral("64 KB"));
    // Turns to another page, so that the return to the Splitting page below must come from the
    // refusal.
    form->rbFilter->click();
    form->done(QDialog::Accepted);
    QVERIFY(form->isVisible());
    // The result a dialog has until it finishes; the refused OK must not have set Accepted.
    QCOMPARE(form->result(), int(QDialog::Rejected));
    QCOMPARE(int(m_dialogs.messages.size()), 1);
    QVERIFY2(m_dialogs.messages.front().text.contains(QLatin1String("Default Size of Buffer")),
             qPrintable(m_dialogs.messages.front().text));
    QCOMPARE(form->Notebook1->currentIndex(), int(TSettingsForm::PageSplitting));
    QCOMPARE(form->cbBuffer->currentText(), QStringLiteral("64 KB"));
    QCOMPARE(form->cbBytes->currentText(), QStringLiteral("1,457,664"));
    // The refusal comes before anything is written, so the old buffer size is still stored.
    QCOMPARE(stored(QStringLiteral("DefaultBufferSize")), QStringLiteral("4096"));

    // With a readable size the same call goes through, and no second message appears.
    form->cbBuffer->setEditText(QStringLiteral("65536"));
    form->done(QDialog::Accepted);
    QVERIFY(!form->isVisible());
    QCOMPARE(int(m_dialogs.messages.size()), 1);
}

// ----- Favorites -----------------------------------------------------------------------------

void TestSettingsDialog::favoritesPage()
{
    const QString existing = m_dir->path();
    // The first "=" ends the title, so "Third=/x=y" has the path /x=y.
    const QStringList favorites = { "Here=" + existing, "Gone=/no/such/folder", "Third=/x=y", "Fourth=/z" };
    const auto form = makeForm(favorites, { "T=/t" });
    QCOMPARE(form->lvSource->topLevelItemCount(), 4);
    QCOMPARE(form->lvSource->topLevelItem(2)->text(0), QStringLiteral("Third"));
    QCOMPARE(form->lvSource->topLevelItem(2)->text(1), QStringLiteral("/x=y"));
    QCOMPARE(form->lvTarget->topLevelItem(0)->text(1), QStringLiteral("/t"));

    // Nothing selected: the buttons do nothing.
    form->btnSourceDeleteClick();
    form->btnSourceCheckPathClick();
    // Reads back what the list holds now; the later checks use it to see each deletion and
    // renaming.
    QCOMPARE(form->SourceFavorites(), favorites);
    QVERIFY(m_dialogs.messages.empty());

    form->lvSource->setCurrentItem(form->lvSource->topLevelItem(0));
    form->btnSourceCheckPathClick();
    form->lvSource->setCurrentItem(form->lvSource->topLevelItem(1));
    form->btnSourceCheckPathClick();
    QCOMPARE(int(m_dialogs.messages.size()), 2);
    QCOMPARE(m_dialogs.messages[0].caption, QStringLiteral("Information"));
    QCOMPARE(m_dialogs.messages[0].text, QStringLiteral("This path exists."));
    QCOMPARE(m_dialogs.messages[1].caption, QStringLiteral("Warning"));
    QCOMPARE(m_dialogs.messages[1].text, QStringLiteral("This path does not exist."));
    QCOMPARE(m_dialogs.messages[1].icon, MainDialogs::Icon::Warning);

    // Deleting the third removes the third entry; renaming keeps the path.
    form->lvSource->setCurrentItem(form->lvSource->topLevelItem(2));
    form->btnSourceDeleteClick();
    form->lvSource->topLevelItem(2)->setText(0, QStringLiteral("Last"));
    // An empty title is refused: the old one returns both in the entry and on the screen.
    form->lvSource->topLevelItem(0)->setText(0, QString());
    QCOMPARE(form->SourceFavorites(), (QStringList { "Here=" + existing, "Gone=/no/such/folder", "Last=/z" }));
    QCOMPARE(form->lvSource->topLevelItem(0)->text(0), QStringLiteral("Here"));
    QCOMPARE(form->TargetFavorites(), QStringList { "T=/t" });

    // Rename opens the title's in-place editor, which takes no "=".
    form->show();
    // The page must be visible, or no in-place editor would open for the entry.
    form->rbSourceFavorites->click();
    form->lvSource->setCurrentItem(form->lvSource->topLevelItem(1));
    form->btnSourceRenameClick();
    // The editor exists only while the title is being edited, so it is looked up after Rename.
    auto* editor = form->lvSource->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->selectAll();
    // The "=" is swallowed as it is typed, leaving OldBox. In the title it would move the point
    // where the stored line is split.
    QTest::keyClicks(editor, QStringLiteral("Old=Box"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(form->SourceFavorites().at(1), QStringLiteral("OldBox=/no/such/folder"));
}

// Follows the choices of one window over several starts and dialogs. Values changed in the window
// itself outlast a restart, a dialog accepted without changes leaves them alone, and a default
// changed in the dialog replaces that one value.
void TestSettingsDialog::windowKeepsItsChoicesUntilANewDefault()
{
    // The block size, mode, checksum and recovery choices as the window shows them.
    const auto choices = [](TMainFormTalvoSplit& window) {
        // One string for all four choices, so a comparison also shows that the others didn't
        // change along with the one under test.
        return window.findChild<QComboBox*>(QStringLiteral("cbBytes"))->currentText() + QLatin1Char('|')
             + window.findChild<QComboBox*>(QStringLiteral("cbMode"))->currentText() + QLatin1Char('|')
             + (window.findChild<QCheckBox*>(QStringLiteral("cbCRC"))->isChecked() ? "crc" : "no crc")
             + QLatin1Char('|') + window.findChild<QSpinBox*>(QStringLiteral("seRecovery"))->text();
    };
    RecordingDialogs* dialogs = nullptr;
    auto window = makeWindow(dialogs);
    QCOMPARE(choices(*window), QStringLiteral("1,457,664|Default splitting|crc|none"));
    window->findChild<QComboBox*>(QStringLiteral("cbBytes"))->setEditText(QStringLiteral("pieces:4"));
    window->findChild<QComboBox*>(QStringLiteral("cbMode"))->setCurrentIndex(1);
    window->findChild<QCheckBox*>(QStringLiteral("cbCRC"))->setChecked(false);
    window->findChild<QSpinBox*>(QStringLiteral("seRecovery"))->setValue(100);
    // The window stores its choices as it is destroyed, so it has to be gone before the next one
    // is built.
    window.reset();

    // The next start shows them again, whatever the defaults say.
    window = makeWindow(dialogs);
    QCOMPARE(choices(*window), QStringLiteral("pieces:4|DOS-compatible splitting|no crc|100 %"));

    // A dialog that changes nothing leaves them; a new default replaces its own value only.
    dialogs->runDialog = [](QDialog& dialog) {
        dialog.accept();
        return dialog.result();
    };
    window->btnSettingsClick();
    QCOMPARE(choices(*window), QStringLiteral("pieces:4|DOS-compatible splitting|no crc|100 %"));
    dialogs->runDialog = [](QDialog& dialog) {
        // The settings button opens a TSettingsForm, which makes the cast valid in this place
        // only.
        auto& form = static_cast<TSettingsForm&>(dialog);
        form.cbBytes->setEditText(QStringLiteral("2,048"));
        form.accept();
        return form.result();
    };
    window->btnSettingsClick();
    QCOMPARE(choices(*window), QStringLiteral("2,048|DOS-compatible splitting|no crc|100 %"));
    // Switched on first, so that the new default "off" makes a visible difference.
    window->findChild<QCheckBox*>(QStringLiteral("cbCRC"))->setChecked(true);
    dialogs->runDialog = [](QDialog& dialog) {
        auto& form = static_cast<TSettingsForm&>(dialog);
        form.cbMode->setCurrentIndex(3);
        form.cbWriteChecksums->setChecked(false);
        form.seRecoveryPercent->setValue(1);
        form.accept();
        return form.result();
    };
    window->btnSettingsClick();
    QCOMPARE(choices(*window), QStringLiteral("2,048|WinSplit compatible splitting|no crc|1 %"));
    window.reset();
    // The last start shows that values taken over from the dialog are stored like those chosen in
    // the window.
    window = makeWindow(dialogs);
    QCOMPARE(choices(*window), QStringLiteral("2,048|WinSplit compatible splitting|no crc|1 %"));
}

void TestSettingsDialog::cancelKeepsEverything()
{
    RecordingDialogs* dialogs = nullptr;
    auto window = makeWindow(dialogs);
    // SourceFavorites() gives access to the window's own list. The buttons and menus made from it
    // are renewed by the call after the assignment.
    window->SourceFavorites() = { "A=/a", "B=/b" };
    window->BuildSourceFavorites();
    // Compared with the value after Cancel, so the test holds whether or not the window has stored
    // this one at its start.
    const QString before = QSettings(m_settingsFile, QSettings::IniFormat).value(QStringLiteral("Settings/ShowHiddenFiles")).toString();
    dialogs->runDialog = [](QDialog& dialog) {
        auto& form = static_cast<TSettingsForm&>(dialog);
        // Changes one of each kind, a list entry and a check box, since the window takes favorites
        // back by another way than the stored settings.
        form.lvSource->setCurrentItem(form.lvSource->topLevelItem(0));
        form.btnSourceDeleteClick();
        form.cbShowHiddenFiles->setChecked(false);
        form.reject();
        return form.result();
    };
    window->btnSettingsClick();
    QCOMPARE(window->SourceFavorites(), (QStringList { "A=/a", "B=/b" }));
    QCOMPARE(stored(QStringLiteral("ShowHiddenFiles")), before);
    QVERIFY(window->findChild<ShellTree*>(QStringLiteral("shtSourceData"))->showHidden());
}

void TestSettingsDialog::okWritesAndWindowApplies()
{
    RecordingDialogs* dialogs = nullptr;
    auto window = makeWindow(dialogs);
    window->SourceFavorites() = { "A=/a", "B=/b" };
    window->BuildSourceFavorites();
    dialogs->runDialog = [](QDialog& dialog) {
        // Each setting changed here differs from its default, or is set so on purpose, and is
        // looked for in the file and then in the open window.
        auto& form = static_cast<TSettingsForm&>(dialog);
        form.lvSource->setCurrentItem(form.lvSource->topLevelItem(0));
        form.btnSourceDeleteClick();
        form.cbShowHiddenFiles->setChecked(false);
        form.cbHotTrack->setChecked(true);
        form.cbFlatBtns->setChecked(false);
        form.cbRestoreAssociations->setChecked(false);
        form.cbBytes->setEditText(QStringLiteral("2,048"));
        form.cbMode->setCurrentIndex(3);
        form.cbAskForEachDisk->setChecked(true);
        form.cbWriteChecksums->setChecked(false);
        // No all-files filter among them: the file gets a count of 2, while the window adds its
        // own entry and selects it.
        setRows(form.sgFilter, { { "Text", "*.txt" }, { "Pictures", "*.png;*.jpg" } });
        form.accept();
        return form.result();
    };
    window->btnSettingsClick();

    // A deletion confirmed by OK reaches the window's own list without a restart.
    QCOMPARE(window->SourceFavorites(), QStringList { "B=/b" });
    // Each pair holds a key and its value as one-element lists, hence the front() below. The block
    // size typed as 2,048 is stored as 2048, and the buffer size, not touched in the dialog, is
    // written as shown.
    const QStringList expected[][2] = { { { "ShowHiddenFiles" }, { "0" } }, { { "ShowVirtualFolders" }, { "0" } },
                                        { { "HotTrack" }, { "1" } }, { { "FlatBtns" }, { "0" } },
                                        { { "RestoreAssociations" }, { "0" } }, { { "DefaultBlockSize" }, { "2048" } },
                                        { { "DefaultBufferSize" }, { "102400" } }, { { "SplitMode" }, { "3" } },
                                        { { "AskForEachDisk" }, { "1" } }, { { "WriteChecksums" }, { "0" } },
                                        { { "FilterCount" }, { "2" } } };
    for (const auto& [ident, value] : expected)
        QCOMPARE(stored(ident.front()), value.front());

    // The same window, not a new one: the trees, buttons and filters have to change as soon as the
    // dialog is accepted.
    auto* source = window->findChild<ShellTree*>(QStringLiteral("shtSourceData"));
    QVERIFY(!source->showHidden());
    QVERIFY(source->hotTracking());
    QVERIFY(!window->findChild<QToolButton*>(QStringLiteral("btnSourceDesktop"))->autoRaise());
    auto* filter = window->findChild<QComboBox*>(QStringLiteral("cbFilter"));
    QStringList filters;
    for (int i = 0; i < filter->count(); ++i)
        filters << filter->itemText(i);
    QCOMPARE(filters, (QStringList { "Text", "Pictures", "All Files" }));
    QCOMPARE(filter->currentText(), QStringLiteral("All Files"));
}

void TestSettingsDialog::helpAndAssociationsNow()
{
    auto form = makeForm();
    // Asks for help on each page in turn; the topics collected must equal HelpTopicIds in content
    // and order.
    for (int page = 0; page < 5; ++page) {
        form->ChangePage(page);
        form->btnHelp->click();
    }
    QCOMPARE(m_helpTopics, TSettingsForm::HelpTopicIds);
    QCOMPARE(TSettingsForm::HelpTopicIds.value(1), QStringLiteral("SETTINGS_SPLITTING"));
    m_helpTopics.clear();
    // F1 on a control gives the topic of that control, not the one of the page as the button does.
    QTest::keyClick(form->cbBytes, Qt::Key_F1);
    QTest::keyClick(form->cbAskForEachDisk, Qt::Key_F1);
    QCOMPARE(m_helpTopics, (QStringList { "1003", "1007" }));

    const QString package = m_dir->filePath(QStringLiteral("share/mime/packages/talvosplit.xml"));
    // Acts at once, without waiting for OK, so the package file must outlast the Cancel that
    // follows.
    form->btnRestoreAssociations->click();
    QVERIFY(QFile::exists(package));
    form->done(QDialog::Rejected);
    form.reset();
    QVERIFY(QFile::exists(package));
    QVERIFY2(!QFile::exists(m_settingsFile), "Cancel writes no settings");
}

// Checks that the main window is blocked while the settings dialog is open and the help window
// isn't. Qt sends WindowBlocked to a window that a modal dialog shuts off, and a filter on both
// windows notes who receives it.
void TestSettingsDialog::helpStaysUsableBesideTheDialog()
{
    RecordingDialogs* dialogs = nullptr;
    auto window = makeWindow(dialogs);
    window->show();
    // Opens the help window before the dialog, so that HelpWindow() below has a window to watch.
    window->ShowHelpTopic(QString());
    QSet<QObject*> blocked;
    struct Filter : QObject {
        QSet<QObject*>& blocked;
        // A local struct can't reach the variables of the function around it, so the set comes in
        // as a reference; it is declared before the filter and so outlives it.
        explicit Filter(QSet<QObject*>& b) : blocked(b) {}
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::WindowBlocked)
                blocked.insert(watched);
            // Only looks on: the events still reach their windows.
            return false;
        }
    } filter(blocked);
    window->installEventFilter(&filter);
    window->HelpWindow()->installEventFilter(&filter);
    dialogs->runDialog = [&](QDialog& dialog) -> int {
        // The dialog is shown here in place of being run, since no user is there to end it.
        dialog.show();
        // Checked once the dialog has ended, below.
        static_cast<void>(QTest::qWaitFor([&] { return blocked.contains(window.get()); }, 2000));
        // Lets pending events arrive, so that a block meant for the help window would be noted
        // before the dialog closes.
        QCoreApplication::processEvents();
        dialog.reject();
        return dialog.result();
    };
    window->btnSettingsClick();
    // Shows first that the dialog blocked anything at all; otherwise the check on the help window
    // would also pass for a dialog that isn't modal.
    QVERIFY(blocked.contains(window.get()));
    QVERIFY2(!blocked.contains(window->HelpWindow()), "the settings dialog blocks the help window");
}

QTEST_MAIN(TestSettingsDialog)
#include "tst_settingsdialog.moc"
