// The help book shipped with the program (resources/help): its topics, shown in a help window,
// and its popup texts, one per help context. Contexts are numbers (999 the main window, 1000
// the source tree ...); topic ids are names ("SETTINGS_GENERAL"). Both are anchors of the book.
#pragma once

#include <QObject>
#include <QWidget>

#include <functional>

class QPushButton;
class QTextBrowser;

// The book's address, for a QTextBrowser.
QUrl HelpBookUrl();
// The popup text of context; empty for a context the book does not know.
QString HelpPopupText(int context);

// The help window: the book in a browser, opened at a topic. Esc, Ctrl+W and its Close button
// close it.
class THelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit THelpWindow(QWidget* parent = nullptr);
    // Shows the window at anchor (a context number or a topic id); an empty anchor shows the
    // contents.
    void ShowTopic(const QString& anchor);
    QTextBrowser* Browser() const { return m_browser; }

private:
    QTextBrowser* m_browser;
    QPushButton* m_close;
};

// Watches every mouse button event of the application and hands those that reach a widget
// first (not their propagation to parents) to a handler; the handler's true stops the event.
class THelpMouseHook : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<bool(QWidget* widget, QMouseEvent* event)>;
    explicit THelpMouseHook(Handler handler, QObject* parent = nullptr);
    ~THelpMouseHook() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Handler m_handler;
    quint64 m_lastTimestamp = 0;
    int m_lastType = 0;
    QPointF m_lastGlobal;
};
