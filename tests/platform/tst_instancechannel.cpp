// The single-instance channel, with the running window and the later start in one process.
#include "SingleInstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <unistd.h>

namespace {

// The session's environment as a test sets it; the real one comes back afterwards.
struct Environment {
    // Only the pointer is kept and the destructor reads it again, so the name must outlive the
    // object; the string literals used here do.
    const char* name;
    QByteArray saved;
    // qgetenv() gives an empty array both for an unset variable and for one set to nothing. This
    // flag tells them apart, so that the destructor restores the right one.
    bool wasSet;
    explicit Environment(const char* variable) : name(variable), saved(qgetenv(variable)), wasSet(qEnvironmentVariableIsSet(variable)) {}
    ~Environment() { wasSet ? qputenv(name, saved) : qunsetenv(name); }
    // A null string unsets the variable, while an empty one would set it to nothing. QString() in
    // the data rows therefore means that the variable is absent.
    void set(const QString& value) { value.isNull() ? qunsetenv(name) : qputenv(name, value.toLocal8Bit()); }
};

} // namespace

// Each exchange has two sides in one process: one SingleInstance listens on behalf of a window,
// and another with the same name calls activateRunning() as a later start would. The tests of the
// default name change the environment through Environment objects; the others use channelName()
// and leave the environment alone.
class TestInstanceChannel : public QObject {
    Q_OBJECT

private:
    // The process ID keeps test runs at the same time apart. Within one run the name stays the
    // same, so a listener must be gone at the end of its test or it would answer in the next.
    QString channelName() const
    {
        return QString("tst-talvo-channel-%1").arg(QCoreApplication::applicationPid());
    }

private slots:
    void defaultNameIsPerSession_data()
    {
        QTest::addColumn<bool>("runtimeFolder");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("socket");   // the name within the private folder
        // The colon becomes an underscore, so ":0" ends up as "_0"; the row below shows that a dot
        // stays.
        QTest::newRow("X display") << true << QString() << ":0" << "talvosplit-window-_0";
        QTest::newRow("second X display") << true << QString() << ":1.0" << "talvosplit-window-_1.0";
        QTest::newRow("Wayland wins") << true << "wayland-0" << ":0" << "talvosplit-window-wayland-0";
        QTest::newRow("no display") << true << QString() << QString() << "talvosplit-window-none";
        // The socket name is the same as with a runtime folder; only the folder before it changes,
        // to one under the cache folder.
        QTest::newRow("no runtime folder") << false << QString() << ":0" << "talvosplit-window-_0";
    }

    void defaultNameIsPerSession()
    {
        QFETCH(bool, runtimeFolder);
        QFETCH(QString, wayland);
        QFETCH(QString, display);
        QFETCH(QString, socket);
        // All four are saved because each row sets or unsets all of them, and the result must not
        // depend on the session the test runs in.
        Environment runtime("XDG_RUNTIME_DIR"), cache("XDG_CACHE_HOME"), waylandDisplay("WAYLAND_DISPLAY"),
            xDisplay("DISPLAY");
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(QFile::setPermissions(home.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        runtime.set(runtimeFolder ? home.path() : QString());
        // This folder is not made here. In the row without a runtime folder, the private folder
        // below it, whose permissions are checked further down, has to come from defaultName().
        cache.set(home.filePath("cache"));
        waylandDisplay.set(wayland);
        xDisplay.set(display);

        const QString name = SingleInstance::defaultName();
        const QString folder = runtimeFolder ? home.path()
                                             : home.filePath(QString("cache/talvosplit-%1").arg(getuid()));
        QCOMPARE(name, folder + "/" + socket);
        // Qt reports the current user's rights in the User flags beside the owner's. They are
        // masked out, so what is left must be exactly mode 0700, with no bit for group or others.
        QCOMPARE(QFileInfo(folder).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // The socket is where the name says, and only its owner reaches it.
        QWidget window;
        window.setWindowTitle("Talvo split");
        SingleInstance running(name);
        QVERIFY(running.listen(&window, "Talvo split"));
        QVERIFY(QFileInfo::exists(name));
        QVERIFY(SingleInstance(name).activateRunning());
    }

    void sharedRuntimeFolderIsPassedOver()
    {
        Environment runtime("XDG_RUNTIME_DIR"), cache("XDG_CACHE_HOME");
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        // Someone else's folder that everyone may write is no place for the channel.
        QVERIFY(QFile::link("/tmp", shared.filePath("link")));
        runtime.set(shared.filePath("link"));
        cache.set(shared.filePath("cache"));
        // WAYLAND_DISPLAY and DISPLAY are left as the session has them, so the end of the name may
        // vary and only the folder part is compared.
        QVERIFY(SingleInstance::defaultName().startsWith(shared.filePath("cache/talvosplit-")));
    }

    void closingWindowIsNotAnswered()
    {
        QWidget window;
        window.setWindowTitle("Talvo split");
        // Minimized so that an answered request would leave a trace: answering restores the
        // window, as answersOnlyWhileTheTitleMatches() shows.
        window.showMinimized();
        SingleInstance running(channelName());
        QVERIFY(running.listen(&window, "Talvo split"));
        // The title still matches and the listener still exists, so the refusal below comes from
        // this call alone.
        running.stopAnswering();
        QVERIFY(!SingleInstance(channelName()).activateRunning());
        QVERIFY(window.isMinimized());
    }

    void nobodyListening()
    {
        SingleInstance later(channelName());
        QVERIFY(!later.activateRunning(500));
    }

    void answersOnlyWhileTheTitleMatches_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("answered");
        QTest::newRow("guarded title") << "Talvo split" << true;
        // The guarded title is only the tail of this one; containing it is not enough.
        QTest::newRow("file selected") << QString("report.doc \u2014 Talvo split") << false;
        QTest::newRow("differs in case") << "talvo split" << false;
    }

    void answersOnlyWhileTheTitleMatches()
    {
        QFETCH(QString, title);
        QFETCH(bool, answered);
        QWidget window;
        window.setWindowTitle(title);
        window.showMinimized();
        SingleInstance running(channelName());
        QVERIFY(running.listen(&window, "Talvo split"));
        // A spy counts only what is emitted after it is made, so it has to come before the
        // request.
        QSignalSpy activated(&running, &SingleInstance::activated);

        SingleInstance later(channelName());
        QCOMPARE(later.activateRunning(), answered);
        QCOMPARE(activated.count(), answered ? 1 : 0);
        // A refused request must leave the window as it was, not merely report failure.
        QCOMPARE(window.isMinimized(), !answered);
    }

    // The title is judged at each request and not once in listen(): the same pair of objects gets
    // a refusal and then an answer, with nothing but the title changed in between.
    void answersAgainAfterTheTitleComesBack()
    {
        QWidget window;
        window.setWindowTitle("Talvo split");
        SingleInstance running(channelName());
        QVERIFY(running.listen(&window, "Talvo split"));
        SingleInstance later(channelName());
        window.setWindowTitle("a.tvo \u2014 Talvo split");
        QVERIFY(!later.activateRunning());
        window.setWindowTitle("Talvo split");
        QVERIFY(later.activateRunning());
    }

    void secondListenerDoesNotTakeTheChannel()
    {
        QWidget first;
        first.setWindowTitle("Talvo split");
        SingleInstance running(channelName());
        QVERIFY(running.listen(&first, "Talvo split"));
        QWidget second;
        SingleInstance other(channelName());
        QVERIFY(!other.listen(&second, "Talvo split"));
        // The failed attempt must not have removed or replaced the first listener's socket, so a
        // later start still reaches the first window.
        QVERIFY(SingleInstance(channelName()).activateRunning());
    }
};

QTEST_MAIN(TestInstanceChannel)
#include "tst_instancechannel.moc"
