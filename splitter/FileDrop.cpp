/*
 * Decides what a file drag over the main window would do and hands the dropped names to the
 * owner's callback. WindowDropRouter filters the application's events, picks the file drags over
 * the window's controls and passes them to AnswerDragEvent, which calls the acceptor's matching
 * step and writes the answer into the event. Files is filled on entry and carries the decision to
 * the later steps, so move and drop depend on the entry before them.
 */
#include "FileDrop.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <utility>

TFileDropAcceptor::TFileDropAcceptor(TDropEvent onDrop, TAcceptEvent onAccept)
    : OnDrop(std::move(onDrop)), OnAccept(std::move(onAccept))
{
}

TFileDropAcceptor::DropEffect TFileDropAcceptor::DragEnter(const QMimeData* data)
{
    Files.clear();
    if (data && data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            // Only names of the local file system: a remote address is no file we can open.
            if (url.isLocalFile() && !url.toLocalFile().isEmpty())
                Files << url.toLocalFile();
        }
    }
    // Without OnAccept, one local file is enough. The callback gets accept already true and
    // changes it only to refuse.
    bool accept = !Files.isEmpty();
    if (accept && OnAccept)
        OnAccept(*this, Files, accept);
    if (!accept)
        Files.clear();
    return accept ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

TFileDropAcceptor::DropEffect TFileDropAcceptor::DragOver() const
{
    return Files.isEmpty() ? DROPEFFECT_NONE : DROPEFFECT_COPY;
}

void TFileDropAcceptor::DragLeave()
{
}

TFileDropAcceptor::DropEffect TFileDropAcceptor::Drop()
{
    if (!OnDrop || Files.isEmpty())
        return DROPEFFECT_NONE;
    // A nested drag would refill Files, so the handler gets a copy of the names.
    const QStringList files = Files;     // the handler may start another drag
    OnDrop(*this, files);
    return DROPEFFECT_COPY;
}

void TFileDropAcceptor::AnswerDragEvent(QEvent* event)
{
    DropEffect effect = DROPEFFECT_NONE;
    switch (event->type()) {
    case QEvent::DragEnter:
        effect = DragEnter(static_cast<QDropEvent*>(event)->mimeData());
        break;
    case QEvent::DragMove:
        effect = DragOver();
        break;
    // A leave event is no QDropEvent, unlike the other three, so it must return before the cast
    // below.
    case QEvent::DragLeave:
        DragLeave();
        event->accept();
        return;
    case QEvent::Drop:
        effect = Drop();
        break;
    default:
        return;
    }
    auto* drag = static_cast<QDropEvent*>(event);
    if (effect == DROPEFFECT_COPY) {
        // Copy is set whatever the source proposed, so a source offering a move is not told to
        // remove its file.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
    } else {
        drag->ignore();
    }
}

WindowDropRouter::WindowDropRouter(QWidget* window, TFileDropAcceptor& target)
    : QObject(window), m_window(window), m_target(target)
{
    // Drag events go to the control under the pointer, so only a filter on the application sees
    // them for all controls, later ones included.
    qApp->installEventFilter(this);
}

WindowDropRouter::~WindowDropRouter()
{
    qApp->removeEventFilter(this);
}

bool WindowDropRouter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::DragLeave && type != QEvent::Drop)
        return false;
    if (!watched->isWidgetType() || watched == m_window || !m_window->acceptDrops())
        return false;
    // Dialogs and other top-level windows keep their own drag handling.
    if (static_cast<QWidget*>(watched)->window() != m_window)
        return false;
    if (type == QEvent::DragEnter) {
        // A drag that offers any address is the drop target's to take or refuse: a refused
        // file list must not end up as text in the control either.
        const QMimeData* data = static_cast<QDropEvent*>(event)->mimeData();
        m_routed = data && data->hasUrls() ? watched : nullptr;
    }
    // Moves, leaves and drops are taken only from the control whose entry was routed; a text drag
    // goes on to the control untouched.
    if (m_routed != watched)
        return false;
    m_target.AnswerDragEvent(event);
    if (type == QEvent::DragLeave || type == QEvent::Drop)
        m_routed = nullptr;
    return true;
}
