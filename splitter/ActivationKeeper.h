// Gives the activation back to the main window when another window of the program (a message
// box, a dialog, the help) closes and leaves no window active. A window manager does this
// itself; without one nobody does, and a window that is not active gets no shortcuts: Alt and
// a letter, F1 and Ctrl+L do nothing, although typed text still reaches its focused control.
#pragma once

#include <QObject>

class QWidget;

class ActivationKeeper : public QObject {
    Q_OBJECT
public:
    // Watches the application's windows for window; a child of window.
    explicit ActivationKeeper(QWidget* window);
    ~ActivationKeeper() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Reactivate();

    QWidget* m_window;
    bool m_pending = false;
};
