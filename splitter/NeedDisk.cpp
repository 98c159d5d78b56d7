/*
 * Asks the user, in the middle of a split or unite, where the next block or side file is to be
 * found or written. Each request function builds a form, fills it, runs it modally and then reads
 * the answer, in that order: the Fill methods set the captions and the path, and the answer
 * methods look at the dialog's result. The path field carries the location throughout; Browse
 * rewrites it and the answers are taken from it. The operation number given at construction
 * decides whether Browse picks a folder or a file, and whether Continue insists on an existing
 * file.
 */
#include "NeedDisk.h"

#include "StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

// These are compared with the plain number the callers pass, so they must stay equal to it. In
// Browse and in the answers, a value other than kUniting is handled as a split.
constexpr int kSplitting = 1;
constexpr int kUniting = 2;

// A floppy disk drive with a diskette being inserted.
QPixmap nextDiskIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The drive.
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(QColor(200, 200, 195));
    p.drawRoundedRect(QRectF(1.5, 17.5, 29, 12), 1.5, 1.5);
    p.setBrush(QColor(40, 40, 40));
    p.drawRect(QRectF(5.5, 20.5, 21, 2));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 160, 0));
    p.drawRect(QRectF(24, 25, 3, 2));
    // The diskette, half in the slot.
    p.setPen(QPen(QColor(20, 20, 60), 1));
    p.setBrush(QColor(40, 70, 160));
    p.drawRect(QRectF(7.5, 1.5, 17, 19));
    p.setBrush(QColor(210, 210, 215));
    p.drawRect(QRectF(11.5, 1.5, 9, 6));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(9.5, 11.5, 13, 7));
    // The arrow into the slot.
    p.setPen(QPen(QColor(200, 0, 0), 2));
    p.drawLine(QPointF(28, 3), QPointF(28, 13));
    p.drawLine(QPointF(25.5, 10.5), QPointF(28, 13.5));
    p.drawLine(QPointF(30.5, 10.5), QPointF(28, 13.5));
    return pixmap;
}

void etchedLine(QWidget* parent, const char* name, int top, int width)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(0, top, width, 2);
}

// The label gets a position but no text or size yet; whoever sets the text calls adjustSize or
// sets a geometry.
QLabel* addLabel(QWidget* parent, const char* name, int left, int top)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    return label;
}

QString nameComponent(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Adds the slash only when it is not there, so a root folder "/" stays "/" and does not become
// "//".
QString withSeparator(const QString& folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool needDiskForFolder(TNeedDiskForm::Request request, int operation, const QString& Folder,
                       QString& NewFolder, QWidget* parent)
{
    // FolderAnswer leaves its argument alone after Abort, so the caller then still gets the folder
    // it passed in.
    NewFolder = Folder;
    TNeedDiskForm form(operation, parent);
    form.FillForFolder(request, Folder);
    form.exec();
    return form.FolderAnswer(NewFolder);
}

} // namespace

// Builds the fixed layout without any wording. The texts come from SetCaptions through one of the
// Fill methods, so one of these has to run before exec.
TNeedDiskForm::TNeedDiskForm(int operation, QWidget* parent)
    : QDialog(parent)
    , m_operation(operation)
{
    setObjectName(QStringLiteral("NeedDiskForm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(380, 221);

    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setGeometry(0, 0, 380, 48);
    // A child widget paints its palette's window colour only with this set; without it the band
    // would look like the rest of the dialog.
    TopPanel->setAutoFillBackground(true);
    QPalette band = TopPanel->palette();
    band.setColor(QPalette::Window, band.color(QPalette::Base));
    band.setColor(QPalette::WindowText, band.color(QPalette::Text));
    TopPanel->setPalette(band);

    imgIcon = new QLabel(TopPanel);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setGeometry(8, 8, 32, 32);
    imgIcon->setPixmap(nextDiskIcon());
    laNextDisk = addLabel(TopPanel, "laNextDisk", 48, 6);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    laNextDisk->setFont(titleFont);
    laMessage = addLabel(TopPanel, "laMessage", 48, 27);

    // The desktop draws the caption bar itself, so the extra minimize button sits at the right
    // end of the header band, as far from the edge as a caption button is wide less 2 pixels.
    CaptionButton1 = new QToolButton(TopPanel);
    CaptionButton1->setObjectName(QStringLiteral("CaptionButton1"));
    CaptionButton1->setAutoRaise(true);
    // Clicking it must not take the keyboard focus away from the path field.
    CaptionButton1->setFocusPolicy(Qt::NoFocus);
    CaptionButton1->setIcon(style()->standardIcon(QStyle::SP_TitleBarMinButton));
    // With a button 16 wide the left edge is 380 - 14 - 16 = 350, so its right edge at 366 stays
    // 14 pixels from the border.
    const int buttonWidth = std::max(16, style()->pixelMetric(QStyle::PM_TitleBarButtonSize));
    CaptionButton1->setGeometry(380 - (buttonWidth - 2) - buttonWidth, 4, buttonWidth, buttonWidth);
    connect(CaptionButton1, &QToolButton::clicked, this, &TNeedDiskForm::CaptionButton1Click);

    etchedLine(this, "Bevel1", 48, 380);
    etchedLine(this, "Bevel2", 179, 380);

    laPath = addLabel(this, "laPath", 48, 57);
    edPath = new QLineEdit(this);
    edPath->setObjectName(QStringLiteral("edPath"));
    edPath->setGeometry(48, 73, 284, 21);
    laPath->setBuddy(edPath);

    btnBrowse = new QPushButton(this);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setGeometry(255, 103, 77, 23);
    // Browse and Abort would otherwise become the default button while focused, and Enter there
    // would no longer mean Continue.
    btnBrowse->setAutoDefault(false);
    connect(btnBrowse, &QPushButton::clicked, this, &TNeedDiskForm::btnBrowseClick);

    // In the check box's place, which a unite does not show: why Continue waits.
    laNotThere = addLabel(this, "laNotThere", 48, 130);
    laNotThere->setWordWrap(true);
    laNotThere->setGeometry(48, 130, 284, 2 * laNotThere->fontMetrics().lineSpacing());
    laNotThere->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    laNotThere->hide();
    // The message speaks of the path that was refused, so a change to the path, typed or browsed,
    // takes it away.
    connect(edPath, &QLineEdit::textChanged, laNotThere, &QWidget::hide);

    cbDontAskInTheFuture = new QCheckBox(this);
    cbDontAskInTheFuture->setObjectName(QStringLiteral("cbDontAskInTheFuture"));
    cbDontAskInTheFuture->setGeometry(48, 152, 280, 17);

    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setGeometry(202, 189, 82, 23);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(290, 189, 82, 23);
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(edPath, btnBrowse);
    setTabOrder(btnBrowse, btnOK);
    setTabOrder(btnOK, btnCancel);
    setTabOrder(btnCancel, cbDontAskInTheFuture);
    edPath->setFocus();

    pickFolder = [this](QString& folder) { return BrowseForFolder(QString(), QString(), folder, this); };
    pickFile = [this](QString& file) {
        // The string holds a description and patterns parted by "|", while Qt wants the patterns
        // in brackets and parted by spaces: "Blocks|*.a;*.b" becomes "Blocks (*.a *.b)".
        const QStringList filter = LoadStr(Str::FilterBlocks).split(QLatin1Char('|'));
        const QString nameFilter = filter.value(0) + QLatin1String(" (")
            + filter.value(1).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
        file = QFileDialog::getOpenFileName(this, QString(), edPath->text(), nameFilter);
        return !file.isEmpty() && QFileInfo(file).isFile();
    };
}

// Both Fill methods call this first. The labels sit in no layout, so each has to be resized after
// its text changes or it would be cut off.
void TNeedDiskForm::SetCaptions()
{
    setWindowTitle(LoadStr(Str::AppTitle));
    laNextDisk->setText(LoadStr(Str::NextDiskTitle));
    laNextDisk->adjustSize();
    btnBrowse->setText(LoadStr(Str::Browse));
    btnOK->setText(LoadStr(Str::ButtonContinue));
    btnCancel->setText(LoadStr(Str::ButtonAbort));
    laPath->setText(LoadStr(Str::LocationOfFile));
    laPath->adjustSize();
    cbDontAskInTheFuture->setText(LoadStr(Str::DontAskInFuture));
    cbDontAskInTheFuture->setChecked(false);
}

// The don't-ask box appears only for a split, which leaves its place free for the message a unite
// may show there.
void TNeedDiskForm::FillForBlock(quint16 DiskID, quint16 NumOfDisks, const QString& BlockPath)
{
    SetCaptions();
    const bool splitting = m_operation == kSplitting;
    cbDontAskInTheFuture->setVisible(splitting);
    laMessage->setText(LoadStr(splitting ? Str::NextDiskForBlock : Str::NextDiskForUnite)
                           .arg(DiskID)
                           .arg(NumOfDisks));
    laMessage->adjustSize();
    edPath->setText(BlockPath);
    SelectNamePart();
}

void TNeedDiskForm::FillForFolder(Request request, const QString& Folder)
{
    SetCaptions();
    laMessage->setText(LoadStr(request == Request::InfoFile        ? Str::NextDiskForInfoFile
                               : request == Request::ChecksumFiles ? Str::NextDiskForChecksumFiles
                                                                   : Str::NextDiskForBatchFile));
    laMessage->adjustSize();
    cbDontAskInTheFuture->hide();
    edPath->setText(Folder);
    // A folder can be changed only through Browse here, so the text keeps its closing slash.
    edPath->setReadOnly(true);
}

// Leaves both arguments untouched unless it returns true. For a unite the file is looked up once
// more, because the disk may have been removed since Continue was pressed; a missing file then
// counts as an abort.
bool TNeedDiskForm::BlockAnswer(bool& DontAsk, QString& NewPath) const
{
    if (result() != QDialog::Accepted)
        return false;
    if (m_operation == kUniting) {
        if (!QFileInfo(edPath->text()).isFile())
            return false;
        NewPath = edPath->text();
        DontAsk = false;
        return true;
    }
    NewPath = edPath->text();
    DontAsk = cbDontAskInTheFuture->isChecked();
    return true;
}

bool TNeedDiskForm::FolderAnswer(QString& NewFolder) const
{
    if (result() != QDialog::Accepted)
        return false;
    NewFolder = edPath->text();
    return true;
}

// Continue and Abort both end here through accept and reject. Returning without calling the base
// class keeps exec running, so the dialog stays open; a reject is not held up.
void TNeedDiskForm::done(int result)
{
    // While uniting, Continue waits for a location that names an existing file, and says so.
    if (result == QDialog::Accepted && m_operation == kUniting && !QFileInfo(edPath->text()).isFile()) {
        laNotThere->setText(FormatStr(Str::NextDiskNotThere, edPath->text()));
        laNotThere->show();
        edPath->setFocus();
        return;
    }
    QDialog::done(result);
}

void TNeedDiskForm::btnBrowseClick()
{
    if (m_operation == kUniting) {
        QString file;
        if (pickFile && pickFile(file))
            edPath->setText(QFileInfo(file).absoluteFilePath());
    } else {
        QString folder;
        // Only the folder is replaced: choosing "/mnt/b" for "/media/a/set.001" gives
        // "/mnt/b/set.001". A path ending in a slash has no name part, so it becomes "/mnt/b/".
        if (pickFolder && pickFolder(folder) && !folder.isEmpty())
            edPath->setText(withSeparator(folder) + nameComponent(edPath->text()));
    }
    edPath->setFocus();
    SelectNamePart();
}

void TNeedDiskForm::CaptionButton1Click()
{
    // The whole application goes to the taskbar; the dialog keeps waiting for its answer.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->showMinimized();
}

// Selects the name without its last extension, ready to be typed over. For "/mnt/a/set.001" start
// is 7 and the dot is at 3 within the name, so "set" is selected. A path without a slash starts at
// 0, and a name without a dot is selected whole.
void TNeedDiskForm::SelectNamePart()
{
    const QString path = edPath->text();
    const int start = int(path.lastIndexOf(QLatin1Char('/')) + 1);
    const QString name = path.mid(start);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    edPath->setSelection(start, int(dot < 0 ? name.size() : dot));
}

bool NeedDiskForBlock(int operation, quint16 DiskID, quint16 NumOfDisks, const QString& BlockPath,
                      bool& DontAsk, QString& NewPath, QWidget* parent)
{
    NewPath.clear();
    // Block 6 of a set of 5 returns here with its path unchanged and DontAsk set, before a form is
    // made.
    if (NumOfDisks < DiskID) {
        NewPath = BlockPath;
        DontAsk = true;
        return true;
    }
    TNeedDiskForm form(operation, parent);
    form.FillForBlock(DiskID, NumOfDisks, BlockPath);
    form.exec();
    return form.BlockAnswer(DontAsk, NewPath);
}

bool NeedDiskForInfoFile(int operation, const QString& Folder, QString& NewFolder, QWidget* parent)
{
    return needDiskForFolder(TNeedDiskForm::Request::InfoFile, operation, Folder, NewFolder, parent);
}

bool NeedDiskForBatchFile(int operation, const QString& Folder, QString& NewFolder, QWidget* parent)
{
    return needDiskForFolder(TNeedDiskForm::Request::BatchFile, operation, Folder, NewFolder, parent);
}

bool NeedDiskForChecksumFiles(int operation, const QString& Folder, QString& NewFolder, QWidget* parent)
{
    return needDiskForFolder(TNeedDiskForm::Request::ChecksumFiles, operation, Folder, NewFolder, parent);
}

// Folder is overwritten even when the user cancels, so a caller that needs its old value passes a
// separate variable, as btnBrowseClick does. A Root that is no folder leaves the starting place to
// the file dialog.
bool BrowseForFolder(const QString& Title, const QString& Root, QString& Folder, QWidget* parent)
{
    const QString start = QFileInfo(Root).isDir() ? Root : QString();
    Folder = QFileDialog::getExistingDirectory(parent, Title, start, QFileDialog::ShowDirsOnly);
    return !Folder.isEmpty();
}
