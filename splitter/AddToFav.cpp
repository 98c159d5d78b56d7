/*
 * Asks for a favorite's title in a fixed-size modal dialog. AskFavoriteTitle builds the form on
 * the stack, runs it, and reads the title back only when the dialog was accepted. The constructor
 * seeds the title box from ProposedFavoriteTitle, and later edits go through edTitleChange, where
 * IsFavoriteTitleAcceptable decides whether OK can be pressed. That button state is the form's one
 * check on the title, since accepting the dialog does not test it again.
 */
#include "AddToFav.h"

#include "StringTable.h"
#include "TalvoCtrls.h"
#include "TalvoImages.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

QString ProposedFavoriteTitle(const QString& folderPath)
{
    // The root has no text after its last slash, so the rule below would propose an empty title
    // for it.
    if (folderPath == QLatin1String("/"))
        return FormatStr(Str::DiskTitle, folderPath);
    // For "/data/music" the last slash is at 5 and the title is "music". Without a slash
    // lastIndexOf gives -1, so mid starts at 0 and keeps the whole text.
    return folderPath.mid(folderPath.lastIndexOf(QLatin1Char('/')) + 1);
}

bool IsFavoriteTitleAcceptable(const QString& title)
{
    return !title.isEmpty() && !title.contains(QLatin1Char('=')) && !title.contains(QLatin1Char('\n'))
        && !title.contains(QLatin1Char('\r'));
}

TAddToFavoritesForm::TAddToFavoritesForm(const QString& folderPath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("AddToFavoritesForm"));
    setWindowTitle(LoadStr(Str::AppTitle));
    // No layout manages the children: they sit at pixel positions worked out for this size, so a
    // change here means moving them too.
    setFixedSize(328, 192);

    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setGeometry(0, 0, 328, 48);
    TopPanel->setAutoFillBackground(true);
    TopPanel->setBackgroundRole(QPalette::Base);
    imgFavIcon = new QLabel(TopPanel);
    imgFavIcon->setObjectName(QStringLiteral("imgFavIcon"));
    imgFavIcon->setGeometry(8, 8, 32, 32);
    imgFavIcon->setPixmap(TalvoBitmap(QStringLiteral("TB_ADD_TO_FAVORITES"))
                              .scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    laTitle = new QLabel(LoadStr(Str::AddToFavorites), TopPanel);
    laTitle->setObjectName(QStringLiteral("laTitle"));
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    laTitle->setFont(titleFont);
    laTitle->move(48, 6);
    laTitle->adjustSize();
    laMessage = new QLabel(LoadStr(Str::AddToFavoritesMessage), TopPanel);
    laMessage->setObjectName(QStringLiteral("laMessage"));
    laMessage->move(48, 26);
    laMessage->adjustSize();

    auto* bevel1 = new TTalvoBevel(this);
    bevel1->setObjectName(QStringLiteral("Bevel1"));
    bevel1->setShape(bsTopLine);
    bevel1->setGeometry(0, 48, 328, 2);
    auto* bevel2 = new TTalvoBevel(this);
    bevel2->setObjectName(QStringLiteral("Bevel2"));
    bevel2->setShape(bsTopLine);
    bevel2->setGeometry(0, 151, 328, 2);

    laFavTitle = new QLabel(LoadStr(Str::FavoriteTitle), this);
    laFavTitle->setObjectName(QStringLiteral("laFavTitle"));
    laFavTitle->move(8, 56);
    laFavTitle->adjustSize();
    edTitle = new QLineEdit(ProposedFavoriteTitle(folderPath), this);
    edTitle->setObjectName(QStringLiteral("edTitle"));
    edTitle->setGeometry(8, 72, 312, 21);
    laFavTitle->setBuddy(edTitle);
    laFavPath = new QLabel(LoadStr(Str::FavoritePath), this);
    laFavPath->setObjectName(QStringLiteral("laFavPath"));
    laFavPath->move(8, 101);
    laFavPath->adjustSize();
    edPath = new QLineEdit(folderPath, this);
    edPath->setObjectName(QStringLiteral("edPath"));
    edPath->setGeometry(8, 117, 312, 21);
    edPath->setReadOnly(true);
    // The read-only box takes the window's colour, which shows that it cannot be edited; its text
    // can still be selected and copied.
    QPalette face = edPath->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Window));
    edPath->setPalette(face);
    laFavPath->setBuddy(edPath);

    btnOK = new QPushButton(LoadStr(Str::ButtonOK), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(170, 160, 72, 23);
    // Enter in the title box presses this button; while it is disabled, Enter does nothing.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(LoadStr(Str::ButtonCancel), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(248, 160, 72, 23);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edTitle, &QLineEdit::textChanged, this, [this] { edTitleChange(); });
    setTabOrder(edTitle, edPath);
    setTabOrder(edPath, btnOK);
    setTabOrder(btnOK, btnCancel);
    edTitle->setFocus();
    // The proposal was set before textChanged was connected, so the button's first state is worked
    // out by hand. Without this call an empty proposal would leave OK enabled.
    edTitleChange();

    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

QString TAddToFavoritesForm::Title() const
{
    return edTitle->text();
}

void TAddToFavoritesForm::edTitleChange()
{
    btnOK->setEnabled(IsFavoriteTitleAcceptable(edTitle->text()));
}

void TAddToFavoritesForm::changeEvent(QEvent* event)
{
    // The caption's minimize button minimizes the whole application, not the dialog alone.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Hidden windows are passed over because showMinimized would bring them up as
            // minimized windows; the dialog itself is minimized already.
            if (window != this && window->isVisible() && window->isWindow())
                window->showMinimized();
        }
    }
    QDialog::changeEvent(event);
}

bool AskFavoriteTitle(const QString& folderPath, QString& title, QWidget* parent)
{
    // Cleared before the dialog runs, so a cancel cannot leave the caller's old text behind.
    title.clear();
    TAddToFavoritesForm form(folderPath, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    title = form.Title();
    return true;
}
