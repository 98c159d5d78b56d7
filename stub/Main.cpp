/*
 * Builds one fixed-size window and gives it one of two jobs, chosen during construction by whether
 * a parameter was passed. As launcher it writes a copy of the program image, starts that copy with
 * the program's path and closes its own descriptor. With a parameter it reads the set's header
 * into the labels and waits for btnUniteClick, which hands the first block to the engine. During a
 * unite the engine calls back through MessageSink, OnProgress and OnNeedDisk, whose handlers keep
 * their results in Aborted, m_engineRefused and BlockOffset. btnUniteClick reads the first two
 * afterwards to tell a completed unite from an aborted one.
 */
#include "Main.h"

#include "ElfImage.h"
#include "NextDisk.h"
#include "SplitHlp.h"
#include "StubCopy.h"
#include "StubDialogs.h"
#include "TalvoCtrls.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Shown for any value the set does not give, its comment included.
const QString kNoFileSelected = QStringLiteral("no file selected");

// The engine and file helpers take 8-bit paths, so names go through Qt's file name encoding;
// fromPath is the way back.
std::string toPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString fromPath(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QMessageBox::Icon boxIcon(TMessageIcon icon)
{
    switch (icon) {
    case TMessageIcon::Error: return QMessageBox::Critical;
    case TMessageIcon::Warning: return QMessageBox::Warning;
    case TMessageIcon::Information: return QMessageBox::Information;
    // None leaves the switch instead of returning, so it shares the NoIcon result with any value
    // outside the enumeration.
    case TMessageIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

int32_t GetImageSize(const QString& imageFile)
{
    return ElfImageSize(toPath(imageFile));
}

// An unknown image size (0 or less) gives false, not true, so runLauncher goes on to report the
// unreadable program. With an image of 200000 bytes, a file of 200000 is plain and one of 500000
// has data behind the image.
bool IsPlainStub(const QString& programFile, int32_t imageSize)
{
    return imageSize > 0 && FileSizeOf(toPath(programFile)) <= imageSize;
}

// The controls must exist before FormCreate, which fills them or runs the whole launcher before
// the constructor returns. CustomizeWindowHint drops the default title bar buttons, so only those
// listed appear and there is no maximize button.
TMainFormTalvoUnite::TMainFormTalvoUnite(const TStubProgram& program, std::unique_ptr<StubDialogs> dialogs,
                                         QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_program(program)
    , m_dialogs(dialogs ? std::move(dialogs) : std::make_unique<StubDialogs>())
{
    createControls();
    FormCreate();
}

TMainFormTalvoUnite::~TMainFormTalvoUnite() = default;

void TMainFormTalvoUnite::createControls()
{
    // A pixel size, not a point size, keeps the text in proportion to the fixed pixel geometry
    // below.
    QFont designFont = font();
    designFont.setPixelSize(11);
    setFont(designFont);
    setFixedSize(339, 263);

    auto label = [this](int left, int top) {
        auto* l = new QLabel(this);
        l->move(left, top);
        return l;
    };
    laParam1 = label(8, 8);
    // 331 is the right margin, 8 pixels short of the width of 339. The value labels start there
    // only until placeValue moves them left by their own width.
    laTotal = label(331, 8);
    laParam2 = label(8, 23);
    laSize = label(331, 23);
    laParam3 = label(8, 38);
    laExt = label(331, 38);
    for (QLabel* value : { laTotal, laSize, laExt }) {
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        value->setEnabled(false);
    }

    edComment = new QPlainTextEdit(this);
    edComment->setGeometry(8, 58, 323, 84);
    edComment->setReadOnly(true);
    edComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edComment->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edComment->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The read-only memo takes the window's own background, so it does not look like a field to
    // type in.
    QPalette memoPalette = edComment->palette();
    memoPalette.setColor(QPalette::Base, palette().color(QPalette::Window));
    edComment->setPalette(memoPalette);

    edDestDir = new QLineEdit(this);
    edDestDir->setGeometry(8, 165, 233, 21);
    laDestDir = label(8, 149);
    // The buddy makes the Alt shortcut in the label's text move the focus to the edit field.
    laDestDir->setBuddy(edDestDir);
    btnBrowseTargetDir = new QPushButton(this);
    btnBrowseTargetDir->setGeometry(251, 164, 80, 23);

    Bevel1 = new TTalvoBevel(this);
    Bevel1->setGeometry(8, 197, 323, 2);
    Bevel1->setShape(bsTopLine);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(8, 209, 323, 13);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);

    btnUnite = new QPushButton(this);
    btnUnite->setGeometry(161, 232, 80, 23);
    btnExit = new QPushButton(this);
    btnExit->setGeometry(251, 232, 80, 23);

    setTabOrder(edDestDir, btnBrowseTargetDir);
    setTabOrder(btnBrowseTargetDir, btnUnite);
    setTabOrder(btnUnite, btnExit);
    setTabOrder(btnExit, edComment);

    connect(btnUnite, &QPushButton::clicked, this, &TMainFormTalvoUnite::btnUniteClick);
    connect(btnExit, &QPushButton::clicked, this, &TMainFormTalvoUnite::btnExitClick);
    connect(btnBrowseTargetDir, &QPushButton::clicked, this, &TMainFormTalvoUnite::btnBrowseTargetDirClick);

    // On an available area of 1920 by 1080 at the origin the centres are (959, 539) and (169,
    // 131), which puts the window at (790, 408). Without a screen it keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TMainFormTalvoUnite::FormCreate()
{
    // Needed by both jobs: the launcher copies this many bytes, and the engine gets it as
    // StubSize.
    ImageSize = GetImageSize(m_program.ImageFile);
    m_engine = std::make_unique<TTalvoSplit>();
    m_engine->MessageSink = [this](const TEngineMessage& message) { showEngineMessage(message); };
    setWindowTitle(QString());
    if (isLauncher()) {
        runLauncher();
        return;
    }

    // The engine calls these handlers from inside its own methods. Capturing this holds because
    // the window owns the engine and so outlives it.
    m_engine->OnProgress = [this](TTalvoSplit& sender, uint16_t percentDone) {
        TalvoSplitProgress(sender, percentDone);
    };
    m_engine->OnNeedDisk = [this](TTalvoSplit& sender, TDiskNumber diskId, TDiskNumber numOfDisks,
                                  std::string& path, bool& proceed) {
        TalvoSplitNeedDisk(sender, diskId, numOfDisks, path, proceed);
    };
    laParam1->setText(QStringLiteral("Total of Blocks:"));
    laParam2->setText(QStringLiteral("Size of Original:"));
    laParam3->setText(QStringLiteral("Extension of Original:"));
    for (QLabel* param : { laParam1, laParam2, laParam3 })
        param->adjustSize();
    for (QLabel* value : { laTotal, laSize, laExt })
        placeValue(value, kNoFileSelected, false);
    laDestDir->setText(QStringLiteral("&Destination Directory (if not exists will be created):"));
    laDestDir->adjustSize();
    btnBrowseTargetDir->setText(QStringLiteral("Bro&wse..."));
    btnUnite->setText(QStringLiteral("&Unite"));
    btnExit->setText(QStringLiteral("E&xit"));

    try {
        ShowSetInfo();
    } catch (const std::exception& error) {
        // ReadInfo runs before ShowSetInfo places any value, so when it throws, the placeholders
        // set above stay and the window keeps its empty title.
        m_dialogs->showMessage(this, QMessageBox::Critical, QStringLiteral("Error"),
                               QString::fromLocal8Bit(error.what()));
        return;
    }
    const QString name = unitedName();
    QGuiApplication::setApplicationDisplayName(name);
    setWindowTitle(name);
}

void TMainFormTalvoUnite::runLauncher()
{
    // This test comes before the one for a bad image size: a stub with nothing behind it ends
    // silently, while an unreadable image gets a message.
    if (IsPlainStub(m_program.ImageFile, ImageSize))
        return;
    // The message has no parent because the launcher's window is never shown.
    auto showError = [this](const QString& text) {
        m_dialogs->showMessage(nullptr, QMessageBox::Critical, QStringLiteral("Error"), text);
    };
    if (ImageSize <= 0) {
        showError(QStringLiteral("The program file '%1' cannot be read as a program image.").arg(m_program.FileName));
        return;
    }
    const QString question = QStringLiteral("Do you want to processing '%1' file.")
                                 .arg(QFileInfo(m_program.FileName).fileName());
    if (!m_dialogs->askYesNo(nullptr, QStringLiteral("Talvo unite"), question))
        return;

    TStubCopy copy;
    try {
        copy = WriteStubCopy(toPath(m_program.ImageFile), ImageSize);
    } catch (const std::exception& error) {
        showError(QString::fromUtf8(error.what()));
        return;
    }
    // The child inherits the descriptor of the checked copy and runs exactly that file.
    ::fcntl(copy.fd, F_SETFD, 0);
    // Closing the descriptor must wait until after the start, because the child's program path
    // refers to it by number.
    const bool started = m_dialogs->startDetached(fromPath(DescriptorProgram(copy.fd)), { m_program.FileName });
    ::close(copy.fd);
    if (!started)
        showError(QStringLiteral("The program '%1' could not be started.").arg(fromPath(copy.path)));
}

// Keeps the value's right edge at 331 whatever its length: a text 50 pixels wide starts at 281.
// The size must be adjusted before the move, which uses the new width. An unknown value is greyed
// out.
void TMainFormTalvoUnite::placeValue(QLabel* label, const QString& text, bool known)
{
    label->setText(text);
    label->setEnabled(known);
    label->adjustSize();
    label->move(331 - label->width(), label->y());
}

// Depends on OriginalExt, which FormCreate and btnUniteClick rely on ShowSetInfo to have read.
// value(0) gives an empty string instead of failing when there are no parameters.
QString TMainFormTalvoUnite::unitedName() const
{
    const std::string first = toPath(m_program.Params.value(0));
    return fromPath(ChangeExt(ExtractFileName(first), m_engine->OriginalExt));
}

void TMainFormTalvoUnite::ShowSetInfo()
{
    // StubSize must be set before ReadInfo, because the set's header lies behind the program
    // image.
    m_engine->StubSize = ImageSize;
    m_engine->ReadInfo(toPath(m_program.Params.value(0)));
    const TTalvoSplit& set = *m_engine;

    // Zero, or an empty extension below, counts as not known and shows the greyed placeholder.
    placeValue(laTotal, set.BlockCount != 0 ? QString::number(set.BlockCount) : kNoFileSelected,
               set.BlockCount != 0);
    // The header keeps the size in a signed 32-bit field.
    const qint64 size = static_cast<int32_t>(set.OriginalSize);
    placeValue(laSize, size != 0 ? QLocale().toString(size) + QStringLiteral(" bytes") : kNoFileSelected,
               size != 0);
    placeValue(laExt, !set.OriginalExt.empty() ? fromPath(set.OriginalExt) : kNoFileSelected,
               !set.OriginalExt.empty());
    if (!set.Comment.empty()) {
        QString comment = QString::fromLocal8Bit(set.Comment.data(), qsizetype(set.Comment.size()));
        // The pairs go first; replacing single carriage returns first would turn each "\r\n" into
        // two line breaks.
        comment.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        edComment->setPlainText(comment);
        edComment->setEnabled(true);
    } else {
        edComment->setPlainText(kNoFileSelected);
        edComment->setEnabled(false);
    }
    // A set without a known header gets an empty bar rather than Qt's busy bar of range 0.
    ProgressBar1->setRange(0, set.BlockCount > 0 ? static_cast<int>(set.BlockCount * 100) : 100);
    Aborted = false;
}

void TMainFormTalvoUnite::btnExitClick()
{
    close();
}

// Runs the unite on the GUI thread and returns only after the window is told to close. A
// destination that is blank after trimming does nothing and leaves the window open.
void TMainFormTalvoUnite::btnUniteClick()
{
    const QString destination = edDestDir->text();
    if (TrimText(toPath(destination)).empty())
        return;
    QCoreApplication::processEvents();

    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString failure;
    // Cleared here so that a message the engine sent while the header was read for display does
    // not count against this unite.
    m_engineRefused = false;
    try {
        const std::string first = toPath(m_program.Params.value(0));
        m_engine->SplitFileName = first;
        m_engine->StubSize = ImageSize;
        // The unite names the file from the header it reads itself; FileName is only what
        // a refusal before that read names.
        m_engine->FileName = AddBackslash(toPath(destination)) + toPath(unitedName());
        m_engine->TargetFolder = toPath(destination);
        // Inside the try, so an exception from creating the directory ends in the same error box
        // as one from the unite.
        ForceDirs(toPath(destination));
        m_engine->Unite();
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    // Reached after success and after a caught exception alike, so the wait cursor does not stay
    // on under the message boxes.
    QApplication::restoreOverrideCursor();

    // A unite the engine refused or a file error cut short is not a completed one.
    if (!failure.isEmpty())
        m_dialogs->showMessage(this, QMessageBox::Critical, QStringLiteral("Error"), failure);
    const QString united = fromPath(m_engine->FileName);
    // Four independent signs are needed because the engine can stop without throwing: a refused
    // disk sets Aborted, an engine message sets m_engineRefused, and Completed must also be true.
    if (Aborted || m_engineRefused || !failure.isEmpty() || !m_engine->Completed)
        m_dialogs->showMessage(this, QMessageBox::Warning, QStringLiteral("Uniting is aborted"),
                               QStringLiteral("Uniting of the file '%1' from blocks is aborted.").arg(united));
    else
        m_dialogs->showMessage(this, QMessageBox::Information, QStringLiteral("Uniting is completed"),
                               QStringLiteral("Uniting of the file '%1' from blocks is completed.").arg(united));
    ProgressBar1->setValue(0);
    close();
}

void TMainFormTalvoUnite::btnBrowseTargetDirClick()
{
    const QString folder = m_dialogs->chooseFolder(this, QStringLiteral("Please specify a directory"));
    if (folder.isEmpty())
        return;
    edDestDir->setText(fromPath(AddBackslash(toPath(folder))));
    edDestDir->setFocus();
}

// PercentDone covers the current block only. With three blocks the bar runs to 300, and half of
// block 2 gives 100 + 50 = 150.
void TMainFormTalvoUnite::TalvoSplitProgress(TTalvoSplit&, uint16_t PercentDone)
{
    // Blocks the header does not count (a stray file after the last block) must not push
    // the bar past its end.
    ProgressBar1->setValue(std::min(BlockOffset + PercentDone, ProgressBar1->maximum()));
}

void TMainFormTalvoUnite::TalvoSplitNeedDisk(TTalvoSplit&, TDiskNumber DiskID, TDiskNumber NumOfDisks,
                                             std::string& Path, bool& Continue)
{
    // A request for a later block means the one before it is done. This is counted before the file
    // check, so blocks found without a dialog advance the bar too.
    if (DiskID > 1)
        BlockOffset += 100;
    // Continue is left as the engine passed it when the block is already in place.
    if (FileExists(Path))
        return;
    QString path = fromPath(Path);
    if (AskNextDisk(DiskID, NumOfDisks, path, *m_dialogs)) {
        Path = toPath(path);
        Continue = true;
        Aborted = false;
    } else {
        Continue = false;
        Aborted = true;
    }
}

// Any message from the engine marks the unite as refused, whatever its icon, so btnUniteClick will
// not report completion.
void TMainFormTalvoUnite::showEngineMessage(const TEngineMessage& message)
{
    m_engineRefused = true;
    m_dialogs->showMessage(this, boxIcon(message.Icon), QString::fromLocal8Bit(message.Caption),
                           QString::fromLocal8Bit(message.Text));
}
