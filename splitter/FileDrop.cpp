#include "FileDrop.h"

#include <QMimeData>
#include <QUrl>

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
    const QStringList files = Files;     // the handler may start another drag
    OnDrop(*this, files);
    return DROPEFFECT_COPY;
}
