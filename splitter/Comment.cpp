// The comment page: its menu (load, save, clear) and the typing limit.
#include "Main.h"

#include "StringTable.h"

#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextDocument>

#include <algorithm>

namespace {

// The most a version 1.1 header can carry.
constexpr qint64 kMaxCommentBytes = 65535;

} // namespace

// To be called once, after the menu and the edit exist, since a second call would run each handler
// twice. contentsChange is used because it carries the position and both lengths that
// edCommentContentsChange calculates with.
void TMainFormTalvoSplit::ConnectComment()
{
    connect(RxPopupMenu1, &QMenu::aboutToShow, this, [this] { pmCommentPopup(); });
    connect(item_Load, &QAction::triggered, this, [this] { comment_Load(); });
    connect(item_Save, &QAction::triggered, this, [this] { comment_Save(); });
    connect(item_Clear, &QAction::triggered, this, [this] { comment_Clear(); });
    connect(edComment->document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) { edCommentContentsChange(position, removed, added); });
}

// Runs at each opening of the menu, so the items follow the present text. Saving stays possible
// for a read-only comment because it changes nothing.
void TMainFormTalvoSplit::pmCommentPopup()
{
    const bool empty = edComment->document()->isEmpty();
    const bool readOnly = edComment->isReadOnly();
    item_Load->setEnabled(!readOnly);
    item_Save->setEnabled(!empty);
    item_Clear->setEnabled(!readOnly && !empty);
}

void TMainFormTalvoSplit::comment_Load()
{
    // The menu's grey state is only as fresh as its last opening, so the handler tests again.
    if (edComment->isReadOnly())
        return;
    const QString path = m_options.dialogs->openTextFile(this, LoadStr(Str::CommentFileFilter));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowError(LoadStr(Str::CannotReadFile).arg(path, file.errorString()));
        return;
    }
    // A longer text could never go into a set; reading it whole would only fill the memory.
    if (file.size() > kMaxCommentBytes) {
        ShowError(LoadStr(Str::CommentTooLong));
        return;
    }
    const QByteArray bytes = file.readAll();
    // readAll gives no sign of a failure in what it returns. The test comes before the edit is
    // touched, so a failed read leaves the old comment in place.
    if (file.error() != QFileDevice::NoError) {
        ShowError(LoadStr(Str::CannotReadFile).arg(path, file.errorString()));
        return;
    }
    QString text = QString::fromUtf8(bytes);
    // The pairs must go first: replacing single CRs first would turn each CR LF into two line
    // breaks.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // setPlainText sends contentsChange before it returns, so the flag covers exactly the change
    // made by loading.
    m_loadingComment = true;
    edComment->setPlainText(text);
    m_loadingComment = false;
    UpdateBlockInfo();
}

void TMainFormTalvoSplit::comment_Save()
{
    const QString path = m_options.dialogs->saveTextFile(this, LoadStr(Str::CommentFileFilter), QStringLiteral("txt"));
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failure at
    // any of the three steps leaves an existing file as it was.
    QSaveFile file(path);
    const QByteArray bytes = edComment->toPlainText().toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        ShowError(LoadStr(Str::CannotWriteFile).arg(path, file.errorString()));
}

void TMainFormTalvoSplit::comment_Clear()
{
    if (edComment->isReadOnly())
        return;
    edComment->clear();
    UpdateBlockInfo();
}

void TMainFormTalvoSplit::edCommentContentsChange(int position, int removed, int added)
{
    // The length before this change sets the limit: a longer loaded text may be shortened,
    // never lengthened by typing.
    const int length = edComment->document()->characterCount() - 1;
    // characterCount includes the closing paragraph mark, hence the 1 taken off above. Undoing the
    // change gives the earlier length: 10 characters after typing 3 over a selected 1 were 10 - 3
    // + 1 = 8.
    m_commentLimit = std::max(kMaxCommentLength, length - added + removed);
    m_commentChangeEnd = position + added;
    m_commentAdded = added;
}
