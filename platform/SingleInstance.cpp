#include "SingleInstance.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The channel carries one line each way: a later start sends "activate", the running window
// answers "ok" when it came to the front and "no" when its title is not the guarded one.
namespace {

const QByteArray kRequest = "activate\n";
const QByteArray kYes = "ok\n";
const QByteArray kNo = "no\n";

// Whether folder is a real folder (no link) of this user that nobody else may enter; a folder
// of ours with wider rights is narrowed.
bool isPrivateFolder(const QString& folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat info {};
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || ::lstat(name.constData(), &info) != 0
        || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    return (info.st_mode & 077) == 0 || ::chmod(name.constData(), 0700) == 0;
}

// folder, made owner-only when missing; empty when it is not private.
QString privateFolder(const QString& folder)
{
    if (!QDir::isAbsolutePath(folder))
        return {};
    QDir().mkpath(QFileInfo(folder).path());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return isPrivateFolder(folder) ? folder : QString();
}

// The display this session shows on, as part of a file name.
QString displayTag()
{
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("none");
    for (QChar& c : display) {
        if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    }
    return display;
}

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(name) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    const QString socketName = QStringLiteral("/talvosplit-window-") + displayTag();
    const auto fits = [&](const QString& folder) {
        return !folder.isEmpty()
            && QFile::encodeName(folder + socketName).size() < qsizetype(sizeof(sockaddr_un::sun_path));
    };
    // A runtime folder that is not private (a misconfigured session) is passed over.
    const QString runtime = QDir::cleanPath(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    if (fits(runtime) && isPrivateFolder(runtime))
        return runtime + socketName;
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    const QString user = QString::number(static_cast<qulonglong>(::getuid()));
    for (const QString& candidate : { QDir::cleanPath(cache) + QStringLiteral("/talvosplit-") + user,
                                      QDir::tempPath() + QStringLiteral("/talvosplit-") + user }) {
        if (!fits(candidate))
            continue;
        const QString folder = privateFolder(candidate);
        if (!folder.isEmpty())
            return folder + socketName;
    }
    return {};
}

bool SingleInstance::activateRunning(int timeoutMs)
{
    if (m_name.isEmpty())
        return false;
    QLocalSocket socket;
    QEventLoop loop;
    QByteArray reply;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&socket, &QLocalSocket::connected, &loop, [&] { socket.write(kRequest); });
    connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        reply += socket.readAll();
        if (reply.contains('\n'))
            loop.quit();
    });
    connect(&socket, &QLocalSocket::errorOccurred, &loop, &QEventLoop::quit);
    connect(&socket, &QLocalSocket::disconnected, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    socket.connectToServer(m_name);
    if (socket.state() != QLocalSocket::UnconnectedState)
        loop.exec();
    socket.abort();
    return reply == kYes;
}

bool SingleInstance::listen(QWidget* window, const QString& title)
{
    m_window = window;
    m_title = title;
    if (m_name.isEmpty())
        return false;
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket* socket = m_server->nextPendingConnection()) {
                connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QLocalSocket::readyRead, this, [this, socket] { answer(socket); });
                if (socket->bytesAvailable() > 0)
                    answer(socket);
            }
        });
    }
    if (m_server->isListening())
        return true;
    // A live window keeps its channel (listening with access options would quietly take the
    // name over). A socket file left by a program that ended without closing it is removed.
    {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(200))
            return false;
    }
    QLocalServer::removeServer(m_name);
    return m_server->listen(m_name);
}

void SingleInstance::answer(QLocalSocket* socket)
{
    if (!socket->canReadLine())
        return;
    const QByteArray request = socket->readLine();
    QWidget* window = m_window.data();
    const bool found = request == kRequest && m_answering && window && window->windowTitle() == m_title;
    if (found) {
        // Leaves a maximized window maximized; only a minimized one is restored.
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window->show();
        window->raise();
        window->activateWindow();
    }
    socket->write(found ? kYes : kNo);
    socket->flush();
    if (found)
        emit activated();
}
