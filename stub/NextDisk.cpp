/*
 * Asks the user for a block that is not where the unite expects it. AskNextDisk builds the form,
 * fills in its texts and path, runs it through the given StubDialogs and then checks that the
 * chosen file exists. The form itself only lets Browse replace the path and turns its two buttons
 * into the dialog result.
 */
#include "NextDisk.h"

#include "FileLayer.h"
#include "StubDialogs.h"
#include "TalvoCtrls.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

// Sets up geometry and connections only; AskNextDisk supplies the texts. The dialogs object is
// held by reference and must outlive the form.
TNeedDiskForm::TNeedDiskForm(StubDialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_dialogs(dialogs)
{
    QFont designFont = font();
    designFont.setPixelSize(11);
    setFont(designFont);
    setFixedSize(339, 182);

    laMsg = new QLabel(this);
    laMsg->setGeometry(0, 0, 339, 48);
    laMsg->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    laMsg->setMargin(8);
    laMsg->setBackgroundRole(QPalette::Base);
    // A label paints no background of its own, so the Base colour shows only with this set.
    laMsg->setAutoFillBackground(true);

    Bevel2 = new TTalvoBevel(this);
    Bevel2->setGeometry(0, 48, 339, 2);
    Bevel2->setShape(bsTopLine);
    Bevel1 = new TTalvoBevel(this);
    Bevel1->setGeometry(0, 50, 339, 90);
    Bevel1->setShape(bsBottomLine);

    edPath = new QLineEdit(this);
    edPath->setGeometry(8, 75, 323, 21);
    edPath->setReadOnly(true);
    laBlockPath = new QLabel(this);
    laBlockPath->move(8, 59);
    laBlockPath->setBuddy(edPath);

    btnBrowse = new QPushButton(this);
    btnBrowse->setGeometry(251, 104, 80, 23);
    btnContinue = new QPushButton(this);
    btnContinue->setGeometry(165, 150, 80, 23);
    btnAbort = new QPushButton(this);
    btnAbort->setGeometry(251, 150, 80, 23);
    setTabOrder(edPath, btnBrowse);
    setTabOrder(btnBrowse, btnContinue);
    setTabOrder(btnContinue, btnAbort);

    connect(btnBrowse, &QPushButton::clicked, this, &TNeedDiskForm::btnBrowseClick);
    connect(btnContinue, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAbort, &QPushButton::clicked, this, &QDialog::reject);
}

void TNeedDiskForm::btnBrowseClick()
{
    // Browsing starts in the folder of the path shown: "/mnt/set/a.002" opens "/mnt/set". An empty
    // answer keeps the old path.
    const QString chosen = m_dialogs.chooseFile(this, QFileInfo(edPath->text()).path());
    if (chosen.isEmpty())
        return;
    edPath->setText(chosen);
    edPath->setFocus();
}

bool AskNextDisk(quint16 DiskID, quint16 NumOfDisks, QString& Path, StubDialogs& dialogs)
{
    // For three disks, a request for disk 4 is granted here.
    if (NumOfDisks < DiskID)
        return true;

    TNeedDiskForm form(dialogs);
    form.setWindowTitle(QStringLiteral("Insert next disk"));
    form.laMsg->setText(QStringLiteral("Please insert disk #%1 from %2 disks.").arg(DiskID).arg(NumOfDisks));
    form.laBlockPath->setText(QStringLiteral("&Location of the file:"));
    // This label was given a position but no size, so it must be fitted after its text is set.
    form.laBlockPath->adjustSize();
    form.btnBrowse->setText(QStringLiteral("Bro&wse..."));
    form.btnContinue->setText(QStringLiteral("&Continue"));
    form.btnAbort->setText(QStringLiteral("&Abort"));
    form.edPath->setText(Path);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        form.move(screen->availableGeometry().center() - form.rect().center());

    if (dialogs.execDialog(form) != QDialog::Accepted)
        return false;
    const QString chosen = form.edPath->text();
    // Continue does not ask again when the file is still missing; the false result makes the
    // window's handler abort the unite. Path is written only past this check.
    if (!FileExists(QFile::encodeName(chosen).toStdString()))
        return false;
    Path = chosen;
    return true;
}
