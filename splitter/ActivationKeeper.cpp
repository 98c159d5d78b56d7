#include "ActivationKeeper.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

ActivationKeeper::ActivationKeeper(QWidget* window)
    : QObject(window), m_window(window)
{
    qApp->installEventFilter(this);
}

ActivationKeeper::~ActivationKeeper()
{
    qApp->removeEventFilter(this);
}

bool ActivationKeeper::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Hide || !watched->isWidgetType() || watched == m_window || m_pending)
        return false;
    const auto* widget = static_cast<QWidget*>(watched);
    const Qt::WindowType type = widget->windowType();
    if (!widget->isWindow() || type == Qt::Popup || type == Qt::ToolTip || type == Qt::SplashScreen)
        return false;
    // Once the closing has finished: the window system may still hand the activation on.
    m_pending = true;
    QTimer::singleShot(0, this, [this] { Reactivate(); });
    return false;
}

void ActivationKeeper::Reactivate()
{
    m_pending = false;
    // A window that has just been hidden may still count as the active one.
    const QWidget* active = QApplication::activeWindow();
    if ((active && active->isVisible()) || QApplication::activeModalWidget() || !m_window->isVisible()
        || m_window->isMinimized())
        return;
    m_window->activateWindow();
}
