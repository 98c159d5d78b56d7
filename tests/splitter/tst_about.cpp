// The About box offscreen: what its links copy and open, the hover underline, the application
// minimized after a link, the keys that close it, and the version and alignment of its texts.

#include "About.h"
#include "RecordingDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QUrl>

#include <functional>

namespace {

// Runs a box as exec would: shows it, lets drive work it, and closes it if drive left it open.
std::function<int(QDialog&)> showing(std::function<void(QDialog&)> drive)
{
    // The lambda holds its own copy of drive, so it can be stored in runDialog after showing has
    // returned. It gives back the box's result, as exec would.
    return [drive](QDialog& dialog) {
        dialog.show();
        // An empty drive is skipped: the box is then only shown and closed as rejected.
        if (QTest::qWaitForWindowExposed(&dialog) && drive)
            drive(dialog);
        // A QVERIFY that fails inside drive returns from drive alone, so the box may still be open
        // here. If drive has closed it, the result it set is kept.
        if (dialog.isVisible())
            dialog.done(QDialog::Rejected);
        return dialog.result();
    };
}

QLabel* label(const QWidget& box, const QString& name)
{
    // The search goes through nested controls too. qFatal ends the test program on a wrong name,
    // so callers use the pointer without checking it.
    auto* found = box.findChild<QLabel*>(name);
    if (!found)
        qFatal("no label %s", qPrintable(name));
    return found;
}

QRect boxGeometry(const QWidget& box, const QWidget* control)
{
    // Maps through all parents up to the box, so rectangles of controls with different parents can
    // be compared. control must lie inside box.
    return QRect(control->mapTo(&box, QPoint(0, 0)), control->size());
}

} // namespace

// Runs each test on a fresh box whose dialogs and opened links go to RecordingDialogs instead of
// the desktop. Some tests construct TAboutBox themselves; the others call ShowAbout and put their
// checks in runDialog, wrapped by showing. A slot ending in _data feeds the slot of the same name,
// which runs once for each row.
class TestAbout : public QObject {
    Q_OBJECT

private slots:
    void copyAddress_data();
    void copyAddress();
    void underlineFollowsThePointer();
    void linkClick_data();
    void linkClick();
    void versionAndLayout();
    void keysClose_data();
    void keysClose();
    void opensOverTheMainWindow();
};

void TestAbout::copyAddress_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("copied");
    QTest::newRow("e-mail") << "laEMail" << "support@talvosplit.example.org";
    QTest::newRow("home page") << "laWeb" << "https://talvosplit.example.org/";
    QTest::newRow("downloads") << "laWeb2" << "https://downloads.talvosplit.example.org/";
}

void TestAbout::copyAddress()
{
    QFETCH(QString, link);
    QFETCH(QString, copied);
    RecordingDialogs dialogs;
    TAboutBox box(dialogs);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Text none of the rows expects, so the final comparison can pass only if the action has
    // written to the clipboard.
    QGuiApplication::clipboard()->setText(QStringLiteral("stale"));

    // The menu is opened on another link first: the last one it was opened on counts.
    for (const QString& name : { link == QLatin1String("laWeb") ? QStringLiteral("laEMail") : QStringLiteral("laWeb"), link }) {
        // For the "laEMail" row the menu opens on laWeb and then on laEMail; a menu that kept its
        // first link would copy the home page.
        QLabel* target = label(box, name);
        QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(target, &request);
    }
    auto* menu = box.findChild<QMenu*>(QStringLiteral("PopupMenu1"));
    QVERIFY(menu && menu->isVisible());
    QCOMPARE(menu->actions().size(), 1);
    QAction* copy = menu->actions().at(0);
    QCOMPARE(copy->objectName(), QStringLiteral("item_Copy"));
    QCOMPARE(copy->text(), QStringLiteral("&Copy address to clipboard"));
    copy->trigger();
    // trigger runs the action without a click in the menu, so the popup has to be closed by hand.
    menu->hide();
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    QVERIFY(dialogs.opened.isEmpty());
}

void TestAbout::underlineFollowsThePointer()
{
    RecordingDialogs dialogs;
    TAboutBox box(dialogs);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QStringList links { "laEMail", "laWeb", "laWeb2" };
    // Joins the names of all links underlined at the moment, so two at once would give
    // "laEMail,laWeb" and fail against any single name.
    const auto underlined = [&] {
        QStringList names;
        for (const QString& name : links) {
            if (label(box, name)->font().underline())
                names << name;
        }
        return names.join(QLatin1Char(','));
    };
    QCOMPARE(underlined(), QString());

    // Where the pointer goes (a control's centre, "gap" for a spot with no control, "leave" for
    // leaving the box) and the link underlined afterwards.
    const QList<std::pair<QString, QString>> steps {
        { "laEMail", "laEMail" }, { "laWeb", "laWeb" }, { "laWeb2", "laWeb2" }, { "laWebTitle", "" },
        { "laWeb", "laWeb" },     { "gap", "" },        { "laEMail", "laEMail" }, { "leave", "" },
    };
    for (const auto& [target, expected] : steps) {
        if (target == QLatin1String("leave")) {
            // A move inside the window cannot express leaving it, so the event is sent to the box
            // directly.
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(&box, &leave);
        } else {
            const QPoint pos = target == QLatin1String("gap") ? QPoint(20, 150)
                                                              : boxGeometry(box, label(box, target)).center();
            // The move goes to the window, not to the label, so Qt itself finds the control under
            // the point and tells the one left and the one entered.
            QTest::mouseMove(box.windowHandle(), pos);
        }
        QVERIFY2(underlined() == expected, qPrintable(target + QLatin1String(": ") + underlined()));
    }
}

void TestAbout::linkClick_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("url");     // "VERSION" stands for the version the box shows
    QTest::newRow("e-mail") << "laEMail"
                            << "mailto:Talvo%20split%20support%20%3Csupport@talvosplit.example.org%3E"
                               "?subject=Talvo%20split%20VERSION%20feedback";
    QTest::newRow("home page") << "laWeb" << "https://talvosplit.example.org/";
    QTest::newRow("downloads") << "laWeb2" << "https://downloads.talvosplit.example.org/";
}

void TestAbout::linkClick()
{
    QFETCH(QString, link);
    QFETCH(QString, url);
    // Declared before box, which is given a pointer to it, so the box is destroyed first.
    QWidget mainWindow;
    mainWindow.resize(200, 100);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    RecordingDialogs dialogs;
    TAboutBox box(dialogs, &mainWindow);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QLabel* target = label(box, link);

    // Let go of the button off the link: no click.
    QTest::mousePress(target, Qt::LeftButton);
    // The point lies 10 pixels to the right of the label at half its height. The release still
    // goes to the label, which has to check the position.
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(target->width() + 10, target->height() / 2));
    QVERIFY(dialogs.opened.isEmpty());
    QVERIFY(!mainWindow.isMinimized());

    QTest::mouseClick(target, Qt::LeftButton);
    // The list must hold this one link, which also shows that the earlier press and release added
    // nothing later.
    QCOMPARE(dialogs.opened, QStringList { url.replace(QLatin1String("VERSION"), label(box, "laVersion")->text()) });
    QVERIFY(mainWindow.isMinimized());
    QVERIFY(box.isMinimized());
}

void TestAbout::versionAndLayout()
{
    RecordingDialogs dialogs;
    dialogs.runDialog = showing([](QDialog& box) {
        QCOMPARE(box.windowTitle(), QStringLiteral("About Talvo split"));
        QCOMPARE(box.size(), QSize(366, 222));
        QVERIFY(!(box.windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(box.focusWidget()->objectName(), QStringLiteral("Panel1"));

        const QString version = label(box, "laVersion")->text();
        // The project version may have fewer than four numbers, while the box shows four. With
        // "1.2" the first two must be 1 and 2 and the other two 0.
        const QStringList project = QStringLiteral(TALVO_PROJECT_VERSION).split(QLatin1Char('.'));
        const QStringList numbers = version.split(QLatin1Char('.'));
        QCOMPARE(numbers.size(), 4);
        QCOMPARE(numbers.mid(0, project.size()), project);
        QCOMPARE(numbers.mid(project.size()), QStringList(4 - project.size(), QStringLiteral("0")));
        // The checks above would accept four zeros for a project version of zeros; this one does
        // not.
        QVERIFY(version != QLatin1String("0.0.0.0"));

        const auto at = [&](const char* name) { return boxGeometry(box, label(box, name)); };
        // QRect::topRight is the last pixel inside the title, hence the 1. A title covering x = 10
        // to 59 puts the version at 64, with 4 free pixels between them.
        QCOMPARE(at("laVersion").topLeft(), at("laVersionTitle").topRight() + QPoint(1 + 4, 0));
        QCOMPARE(at("laEMail").topLeft(), at("laEMailTitle").topRight() + QPoint(1 + 5, 0));
        QCOMPARE(at("laWeb").topLeft(), QPoint(at("laEMail").left(), at("laWebTitle").top()));
        QCOMPARE(at("laWeb2").topLeft(), QPoint(at("laEMail").left(), 157));
        // A text that grew with its font or wording past the box's edge would be cut off; the
        // message names the label.
        for (const QLabel* text : box.findChildren<QLabel*>())
            QVERIFY2(box.rect().contains(boxGeometry(box, text)), qPrintable(text->objectName()));
        box.done(QDialog::Accepted);
    });
    QWidget mainWindow;
    ShowAbout(&mainWindow, dialogs);
    // The checks stand in a callback, so without this count the test would pass even if ShowAbout
    // ran no dialog.
    QCOMPARE(dialogs.dialogsRun, 1);
}

void TestAbout::keysClose_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("result");
    QTest::newRow("Enter") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

void TestAbout::keysClose()
{
    QFETCH(int, key);
    QFETCH(int, result);
    RecordingDialogs dialogs;
    dialogs.runDialog = showing([&](QDialog& box) {
        // Neither Accepted (1) nor Rejected (0). A new dialog's result is 0 already, so without
        // this the Esc row could not tell a result set by the key from the initial one.
        box.setResult(-1);
        QTest::keyClick(box.focusWidget(), Qt::Key(key));
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), result);
    });
    ShowAbout(nullptr, dialogs);
    QCOMPARE(dialogs.dialogsRun, 1);
}

void TestAbout::opensOverTheMainWindow()
{
    // Away from the middle of the screen, where the box used to open whatever the window's place.
    QWidget mainWindow;
    // The window's centre is at about 230,180, so a box centred on the screen would miss it unless
    // the screen were tiny.
    mainWindow.setGeometry(20, 30, 420, 300);
    mainWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mainWindow));
    RecordingDialogs dialogs;
    dialogs.runDialog = showing([&](QDialog& box) {
        // Within the few pixels the frames' rounding takes.
        const QPoint off = box.frameGeometry().center() - mainWindow.frameGeometry().center();
        // The horizontal and vertical distances are added: 3 and 3 pass, 4 and 3 fail.
        QVERIFY2(off.manhattanLength() <= 6, qPrintable(QStringLiteral("%1,%2").arg(off.x()).arg(off.y())));
        QCOMPARE(box.parentWidget(), &mainWindow);
    });
    ShowAbout(&mainWindow, dialogs);
    QCOMPARE(dialogs.dialogsRun, 1);
}

// Makes the QApplication and runs the private slots in their order of declaration. The moc output
// is included below because the Q_OBJECT class stands in a .cpp.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
