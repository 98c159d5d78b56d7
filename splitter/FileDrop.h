// TFileDropAcceptor: the main window's drop target. The window hands it the names a drag
// offers (QMimeData::urls, local files only) on entry, asks it what the drop would do while
// the drag moves, and tells it of the drop; the acceptor asks its owner through OnAccept
// whether to take the names and gives them to OnDrop.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QEvent;
class QMimeData;
class QWidget;

class TFileDropAcceptor {
public:
    // The answers to the drag source.
    enum DropEffect { DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1 };

    using TDropEvent = std::function<void(TFileDropAcceptor& Sender, const QStringList& Files)>;
    using TAcceptEvent = std::function<void(TFileDropAcceptor& Sender, const QStringList& Files, bool& Accept)>;

    TFileDropAcceptor(TDropEvent onDrop, TAcceptEvent onAccept);

    // The local file names read at the last drag entry; empty when that drag was refused or
    // offered none.
    QStringList Files;
    TDropEvent OnDrop;
    TAcceptEvent OnAccept;

    // A drag enters: Files becomes the local files of data (none for a drag without file
    // names), OnAccept may refuse them; a refused drag leaves Files empty.
    DropEffect DragEnter(const QMimeData* data);
    DropEffect DragOver() const;
    // Files stays until the next entry.
    void DragLeave();
    // OnDrop gets the names gathered on entry; the data is not read again.
    DropEffect Drop();

    // Answers a widget's drag event (enter, move, leave or drop) through the four calls above:
    // accepted as a copy, or ignored. Other events are left alone.
    void AnswerDragEvent(QEvent* event);
};

// Sends the file drags over every control of a window to the window's drop target, so that a
// file dropped on an edit or a combo box opens like one dropped anywhere else instead of
// becoming its "file://" text. Drags without file names (text, pictures) still reach the
// control under the pointer. The window itself answers its own drag events; routing stops while
// the window takes no drops (it has revoked its target).
class WindowDropRouter : public QObject {
    Q_OBJECT
public:
    // Watches the application's events for window's controls; a child of window.
    WindowDropRouter(QWidget* window, TFileDropAcceptor& target);
    ~WindowDropRouter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_window;
    TFileDropAcceptor& m_target;
    // The control that took the drag now over it, until it leaves or is dropped.
    QPointer<QObject> m_routed;
};
