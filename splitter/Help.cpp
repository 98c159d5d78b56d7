/*
 * Shows the help book, looks up popup texts and offers mouse buttons to a help handler. The book
 * and the popup texts come from the program's resources: THelpWindow loads the page HelpBookUrl
 * names and ShowTopic moves within it, while HelpPopupText reads a table built at first use.
 * THelpMouseHook works apart from these, watching presses and releases in the whole application
 * and letting its handler decide whether the widget gets them.
 */
#include "Help.h"

#include "WindowPlacement.h"

#include "StringTable.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Filled by the first call and kept for the whole run. If the resource cannot be opened, the table
// stays empty and each lookup gives an empty text.
const QHash<int, QString>& popupTexts()
{
    static const QHash<int, QString> texts = [] {
        QHash<int, QString> map;
        QFile file(QStringLiteral(":/help/popups.html"));
        if (!file.open(QIODevice::ReadOnly))
            return map;
        const QString html = QString::fromUtf8(file.readAll());
        // The short match ends at the first closing tag, and the dot also takes line breaks, so a
        // text may span lines. A paragraph with the id "p12" is stored under 12; if a number
        // occurs twice, the later text replaces the earlier.
        static const QRegularExpression paragraph(QStringLiteral("<p id=\"p(\\d+)\">(.*?)</p>"),
                                                  QRegularExpression::DotMatchesEverythingOption);
        for (auto match = paragraph.globalMatch(html); match.hasNext();) {
            const auto found = match.next();
            map.insert(found.captured(1).toInt(), found.captured(2).trimmed());
        }
        return map;
    }();
    return texts;
}

} // namespace

QUrl HelpBookUrl()
{
    return QUrl(QStringLiteral("qrc:/help/talvosplit.html"));
}

QString HelpPopupText(int context)
{
    return popupTexts().value(context);
}

// Qt::Window makes this a window of its own although it has a parent, which still deletes it.
THelpWindow::THelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(LoadStr(Str::HelpTitle));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_browser = new QTextBrowser(this);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setOpenExternalLinks(false);
    m_browser->setSource(HelpBookUrl());
    layout->addWidget(m_browser);
    // Without a window manager there is no title bar to close the window with.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(6, 6, 6, 6);
    buttons->addStretch(1);
    m_close = new QPushButton(LoadStr(Str::HelpClose), this);
    m_close->setObjectName(QStringLiteral("btnHelpClose"));
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    for (const QKeySequence& keys : { QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W) }) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
    resize(520, 600);
}

void THelpWindow::ShowTopic(const QString& anchor)
{
    // The designed 520 x 600 is more than a small screen holds below its title bar.
    if (!isVisible())
        FitOnScreens(*this, false);
    QUrl url = HelpBookUrl();
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    m_browser->setSource(url);
    // Without a topic the book goes to its "contents" anchor, not to the top of the page.
    if (anchor.isEmpty())
        m_browser->scrollToAnchor(QStringLiteral("contents"));
    // A help window already open behind others is also brought to the front and given the
    // keyboard.
    show();
    raise();
    activateWindow();
}

// The handler must be callable, as eventFilter calls it without a test.
THelpMouseHook::THelpMouseHook(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler))
{
    qApp->installEventFilter(this);
}

THelpMouseHook::~THelpMouseHook()
{
    qApp->removeEventFilter(this);
}

bool THelpMouseHook::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease)
        return false;
    // A button event reaches the QWindow before the widget. That pass must end here, before
    // anything is remembered, or the widget's own event would look like a repeat and be skipped.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->isWidgetType())
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    // A widget that ignores a button passes a copy to its parent: one look per event is enough.
    if (mouse->timestamp() == m_lastTimestamp && int(event->type()) == m_lastType
        && mouse->globalPosition() == m_lastGlobal)
        return false;
    // Stored before the handler runs, so a copy arriving while it is still at work is recognised
    // too. The type is part of the mark because a press and its release may share a position.
    m_lastTimestamp = mouse->timestamp();
    m_lastType = int(event->type());
    m_lastGlobal = mouse->globalPosition();
    // True from the handler stops the event, so the widget never sees the button; false lets it
    // through.
    return m_handler(widget, mouse);
}
