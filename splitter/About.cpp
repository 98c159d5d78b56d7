#include "About.h"

#include "MainDialogs.h"
#include "ProjectInfo.h"
#include "StringTable.h"
#include "TalvoCtrls.h"
#include "TalvoImages.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace {

// The version the build was made from, in the four numbers a desktop shows for a program
// ("1.1.0" is "1.1.0.0"). A build without one says "0.0.0.0".
QString programVersion()
{
#ifdef TALVO_VERSION
    QStringList numbers = QStringLiteral(TALVO_VERSION).split(QLatin1Char('.'), Qt::SkipEmptyParts);
#else
    QStringList numbers;
#endif
    while (numbers.size() < 4)
        numbers << QStringLiteral("0");
    return numbers.mid(0, 4).join(QLatin1Char('.'));
}

// A web site as the box shows it: no scheme, no closing "/".
QString siteText(const char* address)
{
    const QUrl url(QString::fromLatin1(address));
    QString text = url.host() + url.path();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

// The address behind a web link, the same for a click and for the clipboard. The project's
// sites answer on https only; a plain http address would be a downgrade.
QString webAddress(const QLabel* link)
{
    return QLatin1String("https://") + link->text() + QLatin1Char('/');
}

// "mailto:" with the support team's name and the address, and a subject naming this version,
// which tells the team what the mail is about before it is read.
QUrl mailLink()
{
    const QString recipient = LoadStr(Str::AboutMailName) + QLatin1String(" <")
        + QLatin1String(kProjectSupportAddress) + QLatin1Char('>');
    const QString subject = FormatStr(Str::AboutMailSubject, LoadStr(Str::AppTitle) + QLatin1Char(' ') + programVersion());
    return QUrl::fromEncoded("mailto:" + QUrl::toPercentEncoding(recipient, "@") + "?subject="
                                 + QUrl::toPercentEncoding(subject),
                             QUrl::StrictMode);
}

// Gets the application out of the way of the mail program or browser that opens a link.
void minimizeApplication()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            window->showMinimized();
    }
}

} // namespace

TAboutBox::TAboutBox(MainDialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint)
    , m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("AboutBox"));
    // The pixel positions below were laid out for an 11-pixel font.
    QFont designFont = font();
    designFont.setPixelSize(11);
    setFont(designFont);
    setWindowTitle(LoadStr(Str::AboutCaption));
    setFixedSize(366, 222);

    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setGeometry(0, 0, 366, 48);
    TopPanel->setAutoFillBackground(true);
    QPalette band = TopPanel->palette();
    band.setColor(QPalette::Window, band.color(QPalette::Base));
    band.setColor(QPalette::WindowText, band.color(QPalette::Text));
    TopPanel->setPalette(band);

    imgAppIcon = new QLabel(TopPanel);
    imgAppIcon->setObjectName(QStringLiteral("imgAppIcon"));
    imgAppIcon->setGeometry(8, 8, 32, 32);
    imgAppIcon->setAlignment(Qt::AlignCenter);
    imgAppIcon->setPixmap(TalvoIcon(QStringLiteral("MAINICON")).pixmap(32, 32));
    laAppTitle = addLabel(TopPanel, "laAppTitle", LoadStr(Str::AppTitle), 48, 6);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    laAppTitle->setFont(titleFont);
    laAppTitle->adjustSize();
    laDescription = addLabel(TopPanel, "laDescription", LoadStr(Str::AboutDescription), 48, 27);
    // A wide desktop font gets smaller rather than losing the end of the line at the band's edge.
    QFont descriptionFont = laDescription->font();
    while (laDescription->x() + laDescription->width() > width() - 4 && descriptionFont.pixelSize() > 8) {
        descriptionFont.setPixelSize(descriptionFont.pixelSize() - 1);
        laDescription->setFont(descriptionFont);
        laDescription->adjustSize();
    }

    auto* bevel2 = new TTalvoBevel(this);
    bevel2->setObjectName(QStringLiteral("Bevel2"));
    bevel2->setShape(bsTopLine);
    bevel2->setGeometry(0, 48, 366, 2);
    auto* bevel1 = new TTalvoBevel(this);
    bevel1->setObjectName(QStringLiteral("Bevel1"));
    bevel1->setShape(bsTopLine);
    bevel1->setGeometry(0, 180, 366, 2);

    laVersionTitle = addLabel(this, "laVersionTitle", LoadStr(Str::AboutVersion), 48, 57);
    laVersion = addLabel(this, "laVersion", programVersion(), laVersionTitle->geometry().right() + 1 + 4, 57);
    laCopyright = addLabel(this, "laCopyright", LoadStr(Str::AboutCopyright), 48, 78);

    laEMailTitle = addLabel(this, "laEMailTitle", LoadStr(Str::AboutEMail), 48, 125);
    laWebTitle = addLabel(this, "laWebTitle", LoadStr(Str::AboutWeb), 48, 141);
    const int linkLeft = laEMailTitle->geometry().right() + 1 + 5;
    laEMail = addLink("laEMail", QLatin1String(kProjectSupportAddress), linkLeft, 125);
    laWeb = addLink("laWeb", siteText(kProjectHomePage), linkLeft, 141);
    laWeb2 = addLink("laWeb2", siteText(kProjectDownloadPage), linkLeft, 157);

    btnOK = new QPushButton(LoadStr(Str::ButtonOK), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(282, 190, 75, 23);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    // Holds the focus at the start, out of sight, so that neither a link nor the button starts
    // with a focus frame; Enter and Esc still reach the box from here.
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(180, -41, 185, 41);
    Panel1->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(Panel1, btnOK);
    Panel1->setFocus();

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    item_Copy = PopupMenu1->addAction(LoadStr(Str::AboutCopyAddress));
    item_Copy->setObjectName(QStringLiteral("item_Copy"));
    connect(item_Copy, &QAction::triggered, this, [this] { item_CopyClick(); });
    for (QLabel* link : { laEMail, laWeb, laWeb2 }) {
        link->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(link, &QWidget::customContextMenuRequested, this, [this, link](const QPoint& pos) {
            m_popupLabel = link;
            PopupMenu1->popup(link->mapToGlobal(pos));
        });
    }

    // The hover underline needs every mouse move over the box, whichever control is below.
    setMouseTracking(true);
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->isWindow())
            continue;
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }

    // Over the window it was opened from, where the user is looking; without one, in the middle
    // of the screen.
    const QWidget* owner = parent ? parent->window() : nullptr;
    if (owner && owner->isVisible())
        move(owner->frameGeometry().center() - rect().center());
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QLabel* TAboutBox::addLabel(QWidget* parent, const char* name, const QString& text, int left, int top)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

QLabel* TAboutBox::addLink(const char* name, const QString& text, int left, int top)
{
    QLabel* link = addLabel(this, name, text, left, top);
    link->setCursor(Qt::PointingHandCursor);
    QPalette colours = link->palette();
    colours.setColor(QPalette::WindowText, colours.color(QPalette::Highlight));
    link->setPalette(colours);
    return link;
}

bool TAboutBox::isLink(const QObject* object) const
{
    return object == laEMail || object == laWeb || object == laWeb2;
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        FormMouseMove(mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint()));
        break;
    case QEvent::Leave:
        if (watched == this)
            underline(nullptr);
        break;
    case QEvent::MouseButtonRelease: {
        // A click counts where the button comes up over the link it went down on.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !isLink(watched)
            || !static_cast<QWidget*>(watched)->rect().contains(mouse->position().toPoint()))
            break;
        if (watched == laEMail)
            laEMailClick();
        else if (watched == laWeb)
            laWebClick();
        else
            laWeb2Click();
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::FormMouseMove(const QPoint& pos)
{
    underline(childAt(pos));
}

void TAboutBox::underline(const QWidget* hovered)
{
    for (QLabel* link : { laEMail, laWeb, laWeb2 }) {
        QFont linkFont = link->font();
        if (linkFont.underline() == (link == hovered))
            continue;
        linkFont.setUnderline(link == hovered);
        link->setFont(linkFont);
    }
}

void TAboutBox::openLink(const QUrl& url)
{
    m_dialogs.openUrl(url);
    minimizeApplication();
}

void TAboutBox::laEMailClick()
{
    openLink(mailLink());
}

void TAboutBox::laWebClick()
{
    openLink(QUrl(webAddress(laWeb)));
}

void TAboutBox::laWeb2Click()
{
    openLink(QUrl(webAddress(laWeb2)));
}

void TAboutBox::item_CopyClick()
{
    if (!m_popupLabel)
        return;
    const QString name = m_popupLabel->objectName();
    if (name == QLatin1String("laEMail"))
        QGuiApplication::clipboard()->setText(m_popupLabel->text());
    else if (name == QLatin1String("laWeb") || name == QLatin1String("laWeb2"))
        QGuiApplication::clipboard()->setText(webAddress(m_popupLabel));
}

void ShowAbout(QWidget* parent, MainDialogs& dialogs)
{
    TAboutBox box(dialogs, parent);
    dialogs.execDialog(box);
}
