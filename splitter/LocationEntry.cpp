#include "LocationEntry.h"

#include "ShellTree.h"
#include "StringTable.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStringListModel>
#include <QToolTip>

#include <algorithm>

TLocationEntry::TLocationEntry(ShellTree* tree, QWidget* strip)
    : QLineEdit(strip), m_tree(tree)
{
    hide();
    setClearButtonEnabled(true);
    setPlaceholderText(LoadStr(Str::LocationPrompt));
    m_model = new QStringListModel(this);
    auto* completer = new QCompleter(m_model, this);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    completer->setModelSorting(QCompleter::CaseSensitivelySortedModel);
    setCompleter(completer);
    // The line's own signal comes before the line hands the text to the completer.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { ListFolderOf(text); });
}

void TLocationEntry::ListFolderOf(const QString& text)
{
    // The names offered are those of the folder the text ends in, written as the text writes
    // that folder; it is listed once for as long as the text stays in it.
    const qsizetype slash = text.lastIndexOf(QLatin1Char('/'));
    const QString written = slash < 0 ? QString() : text.left(slash + 1);
    if (written == m_listed && !m_model->stringList().isEmpty())
        return;
    m_listed = written;
    QStringList names;
    const QString folder = ResolvedPath(written.isEmpty() ? QStringLiteral(".") : written, m_tree->path());
    const QDir::Filters filter = (m_tree->showFiles() ? QDir::AllEntries : QDir::Dirs) | QDir::NoDotAndDotDot
        | (m_tree->showHidden() ? QDir::Hidden : QDir::Filters());
    for (const QString& name : QDir(folder).entryList(filter, QDir::Name))
        names << written + name;
    names.sort(Qt::CaseSensitive);
    m_model->setStringList(names);
}

QString TLocationEntry::ResolvedPath(const QString& text, const QString& treePath)
{
    QString path = text.trimmed();
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path.isEmpty() ? path : QDir::cleanPath(path);
    const QFileInfo selected(treePath);
    const QString base = treePath.isEmpty() ? QStringLiteral("/") : selected.isDir() ? treePath : selected.absolutePath();
    return QDir::cleanPath(QDir(base).filePath(path));
}

void TLocationEntry::Open()
{
    QWidget* strip = parentWidget();
    // From the strip's left edge to its tool buttons, or the whole strip when they are hidden.
    int right = strip->width();
    for (QWidget* child : strip->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != this && child->isVisible() && child->x() > 0)
            right = std::min(right, child->x());
    }
    const int h = sizeHint().height();
    setGeometry(0, (strip->height() - h) / 2, std::max(right - 2, 80), h);
    setText(m_tree->path());
    // Relative names are the tree's, which may have moved since the line was last open.
    m_model->setStringList({});
    ListFolderOf(text());
    selectAll();
    show();
    raise();
    setFocus(Qt::ShortcutFocusReason);
}

void TLocationEntry::Go()
{
    const QString path = ResolvedPath(text(), m_tree->path());
    if (!path.isEmpty() && m_tree->setPath(path)) {
        Close();
        return;
    }
    // A file in a tree of folders (or one the filter hides) stands for its folder.
    if (!path.isEmpty() && QFileInfo(path).isFile() && m_tree->setPath(QFileInfo(path).absolutePath())) {
        Close();
        return;
    }
    QToolTip::showText(mapToGlobal(QPoint(0, height())), FormatStr(Str::LocationNotFound, path), this);
    emit refused(path);
}

void TLocationEntry::Close()
{
    if (!isVisible())
        return;
    hide();
    m_tree->setFocus(Qt::OtherFocusReason);
}

void TLocationEntry::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // One Enter goes, to the offered name the user moved to in the list if there is one.
        QAbstractItemView* list = completer()->popup();
        if (list->isVisible()) {
            if (list->currentIndex().isValid())
                setText(list->currentIndex().data(completer()->completionRole()).toString());
            list->hide();
        }
        Go();
        return;
    }
    case Qt::Key_Escape:
        Close();
        return;
    default:
        QLineEdit::keyPressEvent(event);
    }
}

void TLocationEntry::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // The completer's list and another window (a message box) taking the activation are no
    // leaving of the line.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason)
        Close();
}
