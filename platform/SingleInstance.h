// One running window per desktop session: the first window listens on a local socket; a later
// start asks it to come to the front. The running window answers only while its title is
// exactly the one it was told to guard (a window showing a selected file is not found, as by
// title lookup) and while it is not closing.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLocalServer;
class QWidget;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // name identifies the channel; tests pass their own so they never meet a real window.
    explicit SingleInstance(const QString& name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket of this user's window on this display: in $XDG_RUNTIME_DIR, which only its
    // owner can enter, named after $WAYLAND_DISPLAY or else $DISPLAY, so each desktop session
    // has a window of its own and no other user can answer for it. Without XDG_RUNTIME_DIR the
    // socket lives in an owner-only folder of the user's cache folder (or of the temporary
    // folder when that path is too long for a socket). Empty when no private folder can be had:
    // the program then runs without the single-instance rule.
    static QString defaultName();

    // Asks a running window to come to the front. True when one answered that it did.
    // Needs an application object: it runs a local event loop while it waits, so a listener in
    // the same process can answer.
    bool activateRunning(int timeoutMs = 1000);

    // Starts answering for window: a request brings it to the front when its title equals
    // title, and is refused otherwise. Returns false when the channel could not be opened.
    bool listen(QWidget* window, const QString& title);
    // From now on every request is refused: the window is closing, and a later start must
    // open a window of its own rather than be sent to one that is going away.
    void stopAnswering() { m_answering = false; }

signals:
    void activated();

private:
    void answer(class QLocalSocket* socket);

    QString m_name;
    QLocalServer* m_server = nullptr;
    QPointer<QWidget> m_window;
    QString m_title;
    bool m_answering = true;
};
