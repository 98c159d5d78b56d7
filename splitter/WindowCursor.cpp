/*
 * Both setters store their flag and let apply() derive the cursor from the two flags, pushing,
 * changing or popping a single override entry.
 */
#include "WindowCursor.h"

#include <QApplication>
#include <QCursor>

WindowCursor::~WindowCursor()
{
    if (m_pushed)
        QApplication::restoreOverrideCursor();
}

void WindowCursor::setBusy(bool on)
{
    m_busy = on;
    apply();
}

void WindowCursor::setHelp(bool on)
{
    m_help = on;
    apply();
}

void WindowCursor::apply()
{
    if (!m_busy && !m_help) {
        if (m_pushed)
            QApplication::restoreOverrideCursor();
        m_pushed = false;
        return;
    }
    const Qt::CursorShape shape = m_help ? Qt::WhatsThisCursor : Qt::WaitCursor;
    // overrideCursor() is null while nothing is pushed, so m_pushed must be tested before its
    // shape is read.
    if (!m_pushed)
        QApplication::setOverrideCursor(shape);
    else if (QApplication::overrideCursor()->shape() != shape)
        QApplication::changeOverrideCursor(shape);
    m_pushed = true;
}
