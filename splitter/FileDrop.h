// TFileDropAcceptor: the main window's drop target. The window hands it the names a drag
// offers (QMimeData::urls, local files only) on entry, asks it what the drop would do while
// the drag moves, and tells it of the drop; the acceptor asks its owner through OnAccept
// whether to take the names and gives them to OnDrop.
#pragma once

#include <QStringList>

#include <functional>

class QMimeData;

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
};
