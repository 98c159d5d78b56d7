#include "SingleInstance.h"

#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

// The channel carries one line each way: a later start sends "activate", the running window
// answers "ok" when it came to the front and "no" when its title is not the guarded one.
namespace {

const QByteArray kRequest = "activate\n";
const QByteArray kYes = "ok\n";
const QByteArray kNo = "no\n";

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent) : QObject(parent), m_name(name) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultName()
{
    return QStringLiteral("talvosplit-window-%1").arg(static_cast<qulonglong>(getuid()));
}

bool SingleInstance::activateRunning(int timeoutMs)
{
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
    const bool found = request == kRequest && window && window->windowTitle() == m_title;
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
