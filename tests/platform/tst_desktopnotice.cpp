// Desktop notifications over a private session bus: what the notification service is sent, and
// that a bus without the service, or no bus at all, takes nothing amiss.

#include "DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QVariantMap>

// Stands in for the desktop's notification service: records each notice.
class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    // One entry per notice, its fields joined by "|", so a test compares them all at once.
    QStringList received;

public slots:
    // QtDBus picks the slot by its name and argument types, so the unused parameters must stay in
    // the signature for a call to arrive.
    uint Notify(const QString& appName, uint, const QString& icon, const QString& summary, const QString& body,
                const QStringList&, const QVariantMap&, int)
    {
        received << appName + QLatin1Char('|') + icon + QLatin1Char('|') + summary + QLatin1Char('|') + body;
        // The id handed back is the count after adding, so the first notice gets 1; 0 is no valid
        // id.
        return uint(received.size());
    }
};

class TestDesktopNotice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void noticeReachesTheService();
    void noServiceNoNotice();
    void noBusNoFailure();

private:
    QProcess m_daemon;
    QString m_address;
};

void TestDesktopNotice::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("dbus-daemon is not installed");
    // With --nofork the daemon stays this process's child, so cleanupTestCase can end it. The
    // printed address is the only way the tests learn where to connect.
    m_daemon.start(daemon, { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
    QVERIFY(m_daemon.waitForStarted());
    // True only once a whole line has arrived, so the address is not read in part.
    QTRY_VERIFY(m_daemon.canReadLine());
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    QVERIFY(!m_address.isEmpty());
}

void TestDesktopNotice::cleanupTestCase()
{
    // If initTestCase was skipped, the daemon never ran and there is nothing to end.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }
}

void TestDesktopNotice::noticeReachesTheService()
{
    // Service and client are two connections with names of their own, so the notice travels over
    // the bus from one to the other.
    QDBusConnection service = QDBusConnection::connectToBus(m_address, QStringLiteral("service"));
    QVERIFY(service.isConnected());
    FakeNotifications fake;
    // The object is registered before the name, so whoever sees the name can already call Notify.
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &fake, QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
    QDBusConnection client = QDBusConnection::connectToBus(m_address, QStringLiteral("client"));

    // The fake lives in this thread and receives the call only when the event loop runs, which the
    // retrying comparison below sees to.
    ShowDesktopNotice(client, QStringLiteral("Talvo split"), QStringLiteral("talvosplit"), QStringLiteral("Splitting is completed"),
                      QStringLiteral("Splitting the file '<a&b>.avi' into blocks is completed."));
    // Some services read the body as markup: the name's "<" and "&" arrive as text.
    QTRY_COMPARE(fake.received, QStringList { "Talvo split|talvosplit|Splitting is completed|Splitting the file "
                                              "'&lt;a&amp;b&gt;.avi' into blocks is completed." });
    // The daemon is shared by the tests: the name has to be gone before noServiceNoNotice looks
    // for it.
    service.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("service"));
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
}

void TestDesktopNotice::noServiceNoNotice()
{
    QDBusConnection client = QDBusConnection::connectToBus(m_address, QStringLiteral("lonely"));
    QVERIFY(client.isConnected());
    // Makes sure of the starting point: without this, a service left on the bus would make the
    // test meaningless.
    QVERIFY(!client.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value());
    ShowDesktopNotice(client, QStringLiteral("Talvo split"), QString(), QStringLiteral("Title"), QStringLiteral("Text"));
    // Nothing was started on the bus's behalf, and the connection is as good as before.
    QVERIFY(client.isConnected());
    QVERIFY(!client.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")).value());
    QDBusConnection::disconnectFromBus(QStringLiteral("lonely"));
}

void TestDesktopNotice::noBusNoFailure()
{
    // No socket exists at this path, so the connection object is made but is not connected.
    QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("none"));
    QVERIFY(!none.isConnected());
    // Nothing is compared afterwards: the test passes if the call returns without a crash.
    ShowDesktopNotice(none, QStringLiteral("Talvo split"), QString(), QStringLiteral("Title"), QStringLiteral("Text"));
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

QTEST_GUILESS_MAIN(TestDesktopNotice)
#include "tst_desktopnotice.moc"
