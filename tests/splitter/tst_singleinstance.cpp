// The single running window, with the built talvosplit started twice on a channel of the
// test's own (TALVOSPLIT_INSTANCE_NAME), so that a real window of the user is never met.

#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

// Runs real talvosplit processes side by side and checks when a second start gives way to the
// first and when it stays open. Before each test init() draws a fresh channel name, which start()
// hands to the child through its environment and the test probes from its own process. cleanup()
// kills whatever a test leaves running.
class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void secondStartEndsWhileNoFileIsShown();
    void secondWindowOpensWhileAFileIsShown();

private:
    void start(QProcess& process, const QStringList& arguments);
    bool listening() const;

    // Lives as long as the test object, so both tests share its config and cache directories; only
    // the channel changes between them.
    QTemporaryDir m_home;
    QString m_channel;
    QProcess m_first;
    QProcess m_second;
};

void TestSingleInstance::init()
{
    QVERIFY(m_home.isValid());
    m_channel = QStringLiteral("talvosplit-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void TestSingleInstance::cleanup()
{
    for (QProcess* process : { &m_second, &m_first }) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // Waiting matters because the next test starts the same QProcess objects again, and
            // QProcess refuses to start while still running.
            process->waitForFinished();
        }
    }
}

void TestSingleInstance::start(QProcess& process, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TALVOSPLIT_INSTANCE_NAME"), m_channel);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral("cache")));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(TALVOSPLIT_PATH), arguments);
    QVERIFY(process.waitForStarted());
}

bool TestSingleInstance::listening() const
{
    // Only connects and sends nothing, so that polling does not itself request an activation.
    QLocalSocket socket;
    socket.connectToServer(m_channel);
    return socket.waitForConnected(200);
}

void TestSingleInstance::secondStartEndsWhileNoFileIsShown()
{
    start(m_first, {});
    SingleInstance probe(m_channel);
    // Retried until the first process answers, so the second start cannot get ahead of it.
    QTRY_VERIFY_WITH_TIMEOUT(probe.activateRunning(), 15000);

    start(m_second, { m_home.filePath(QStringLiteral("ignored.dat")) });
    QVERIFY(m_second.waitForFinished(15000));
    QCOMPARE(m_second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_second.exitCode(), 0);
    QCOMPARE(m_first.state(), QProcess::Running);
}

void TestSingleInstance::secondWindowOpensWhileAFileIsShown()
{
    const QString file = m_home.filePath(QStringLiteral("shown.dat"));
    {
        QFile data(file);
        QVERIFY(data.open(QIODevice::WriteOnly));
        // The inner scope closes the file, flushing all 5000 bytes before the child opens it.
        data.write(QByteArray(5000, 'x'));
    }
    start(m_first, { file });
    // Without this wait, the negated check below could pass merely because nothing listens yet.
    QTRY_VERIFY_WITH_TIMEOUT(listening(), 15000);
    // The title names the file once the first activation has selected it: no longer found.
    SingleInstance probe(m_channel);
    QTRY_VERIFY_WITH_TIMEOUT(!probe.activateRunning(), 15000);

    start(m_second, {});
    // waitForFinished() returns false on timeout, so a passing run spends the full 3 seconds here.
    QVERIFY2(!m_second.waitForFinished(3000), "the second start must open a window of its own");
    QCOMPARE(m_first.state(), QProcess::Running);
}

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
