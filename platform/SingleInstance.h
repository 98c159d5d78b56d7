// One running window per user: the first window listens on a local socket; a later start asks
// it to come to the front. The running window answers only while its title is exactly the one
// it was told to guard (a window showing a selected file is not found, as by title lookup).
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

    static QString defaultName();   // per user

    // Asks a running window to come to the front. True when one answered that it did.
    // Needs an application object: it runs a local event loop while it waits, so a listener in
    // the same process can answer.
    bool activateRunning(int timeoutMs = 1000);

    // Starts answering for window: a request brings it to the front when its title equals
    // title, and is refused otherwise. Returns false when the channel could not be opened.
    bool listen(QWidget* window, const QString& title);

signals:
    void activated();

private:
    void answer(class QLocalSocket* socket);

    QString m_name;
    QLocalServer* m_server = nullptr;
    QPointer<QWidget> m_window;
    QString m_title;
};
