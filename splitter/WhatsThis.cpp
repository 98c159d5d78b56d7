// Help from the main window: the Help button, What's-this mode and the right-click menu
// "What's this?", each showing the help book's topic or popup for a control's help context.
#include "Main.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTextEdit>
#include <QToolButton>
#include <QWhatsThis>

#include "ShellTree.h"

namespace {

// The name of a dynamic property. A widget that never got it answers with an invalid QVariant,
// whose toInt() is 0, so 0 means "no context of its own" and can't serve as a real one.
const char* const kHelpContext = "helpContext";

// Edits and combo boxes keep their own menus, also when the click lands on a part of them.
bool keepsOwnMenu(QWidget* widget, QWidget* window)
{
    // The walk goes up through the parents because a click lands on the innermost widget, such as
    // the line edit inside an editable combo box. It stops before window, whose own menu policy
    // therefore doesn't count.
    for (QWidget* w = widget; w && w != window; w = w->parentWidget()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w)
            || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
            return true;
        // Widgets that bring a menu through their policy keep it as well.
        if (w->contextMenuPolicy() == Qt::CustomContextMenu || w->contextMenuPolicy() == Qt::ActionsContextMenu)
            return true;
    }
    return false;
}

} // namespace

void TMainFormTalvoSplit::ConnectHelp()
{
    setProperty(kHelpContext, 999);
    ProgressBar1->setProperty(kHelpContext, 999);
    shtSourceData->setProperty(kHelpContext, 1000);
    shtTargetData->setProperty(kHelpContext, 1001);
    cbFilter->setProperty(kHelpContext, 1002);
    cbBytes->setProperty(kHelpContext, 1003);
    pnl_Info->setProperty(kHelpContext, 1004);
    connect(btnHelp, &QPushButton::clicked, this, [this] { ShowHelpTopic(QString()); });
    // F1 opens the topic of the control that has the focus.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, [this] {
        QWidget* focus = focusWidget();
        // With no focus widget the window's own context, 999, is used.
        ShowHelpTopic(QString::number(focus ? HelpContextOf(focus) : 999));
    });
    connect(btnHelpWhatsThis, &QToolButton::clicked, this, [this] { help_WhatsThis2Execute(); });
    connect(WhatsThis1, &QAction::triggered, this, [this] { help_WhatsThisExecute(); });
    m_helpHook = std::make_unique<THelpMouseHook>(
        [this](QWidget* widget, QMouseEvent* event) { return HelpMouse(widget, event); });
}

void TMainFormTalvoSplit::ShowHelpTopic(const QString& anchor)
{
    // The help window is created at the first request and kept, so later topics reuse it.
    if (!m_helpWindow) {
        m_helpWindow = std::make_unique<THelpWindow>();
        // Closing the main window ends the program even while the help is open.
        m_helpWindow->setAttribute(Qt::WA_QuitOnClose, false);
    }
    m_helpWindow->ShowTopic(anchor);
}

int TMainFormTalvoSplit::HelpContextOf(QWidget* control) const
{
    // The nearest context on the way up wins: a plain child of pnl_Info yields 1004. A label's
    // buddy is asked in the label's place, but if it has none the walk goes on from the label's
    // parent, not the buddy's.
    for (QWidget* w = control; w; w = w->parentWidget()) {
        QWidget* asked = w;
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            asked = label->buddy();
        const int context = asked->property(kHelpContext).toInt();
        if (context != 0)
            return context;
        if (w == this)
            break;
    }
    // Reached when no widget on the way has a context, as for a control outside this window;
    // inside it the walk ends at the window's 999.
    return 1000;
}

void TMainFormTalvoSplit::ShowHelpPopup(int context, const QPoint& globalPoint)
{
    // A negative context asks for the full topic instead of a popup: -1002 opens topic "1002" and
    // leaves m_lastHelpPopup as it was.
    if (context < 0) {
        ShowHelpTopic(QString::number(-context));
        return;
    }
    m_lastHelpPopup = context;
    const QString text = HelpPopupText(context);
    QWhatsThis::showText(globalPoint, text.isEmpty() ? HelpPopupText(999) : text, this);
}

void TMainFormTalvoSplit::help_WhatsThis2Execute()
{
    m_whatsThisMode = !m_whatsThisMode;
    m_cursor.setHelp(m_whatsThisMode);
    // Set here too because HelpMouse also ends the mode, without a click on the button.
    btnHelpWhatsThis->setChecked(m_whatsThisMode);
}

void TMainFormTalvoSplit::help_WhatsThisExecute()
{
    ShowHelpPopup(m_whatsThisContext, m_whatsThisPoint);
}

bool TMainFormTalvoSplit::HelpMouse(QWidget* widget, QMouseEvent* event)
{
    if (!isActiveWindow() || widget->window() != this)
        return false;
    const bool rightRelease = event->type() == QEvent::MouseButtonRelease && event->button() == Qt::RightButton;
    const bool modeClick = m_whatsThisMode && event->type() == QEvent::MouseButtonPress
                           && event->button() == Qt::LeftButton;
    if (!rightRelease && !modeClick)
        return false;
    // The child at the point, disabled ones included: they receive no mouse events themselves.
    QWidget* control = widget;
    // childAt takes coordinates relative to widget, as position() gives them, and returns null
    // when no child lies there; then widget itself is the control.
    if (QWidget* child = widget->childAt(event->position().toPoint()))
        control = child;
    const QPoint global = event->globalPosition().toPoint();
    const int context = HelpContextOf(control);
    if (rightRelease) {
        if (keepsOwnMenu(control, this))
            return false;
        // Stored before the menu opens: popup() returns at once, and help_WhatsThisExecute reads
        // both values when the entry is chosen later.
        m_whatsThisContext = context;
        m_whatsThisPoint = global;
        WhatsThisPopupMenu->popup(global);
        return true;
    }
    // The press must reach the button, whose click switches the mode off.
    if (control == btnHelpWhatsThis)
        return false;
    ShowHelpPopup(context, global);
    // One explained control ends the mode.
    help_WhatsThis2Execute();
    return true;
}
