/*
 * Builds and lays out the modal dialog that asks whether a file may be split as planned.
 * ConfirmSplit makes the form on the stack, Fill puts in the texts and stacks the lines below the
 * band by their measured heights, and exec runs until a button calls done with Yes or No. The
 * constructor gives starting places only, and the labels and buttons have no text before Fill, so
 * Fill has to run before the dialog is shown. Sizes are written by SizeText in the user's locale.
 */
#include "Info.h"

#include <algorithm>
#include <utility>

#include "StringTable.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

// The right edge of the values at the designed font. The file name box starts at 48 and is 344
// wide, so it ends at 392 as well. Fill moves the edge further right when a caption and its value
// would meet.
constexpr int kValueRight = 392;
// A starting height; the last line of Fill replaces it with what the texts need.
constexpr int kHeight = 262;
// The warning about replaced files names this many of them.
constexpr int kReplacedNamesShown = 4;

// A document being cut by scissors, with a question balloon.
QPixmap confirmIcon()
{
    QPixmap pixmap(32, 32);
    // A new pixmap holds undefined pixels, so without this the ground around the drawing would be
    // noise.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The document with a folded corner.
    QPainterPath page;
    // The outline cuts the corner from (15, 6) to (20, 11); the two short lines drawn after it
    // make the fold.
    page.moveTo(3, 6);
    page.lineTo(15, 6);
    page.lineTo(20, 11);
    page.lineTo(20, 30);
    page.lineTo(3, 30);
    page.closeSubpath();
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.drawLine(QPointF(15, 6), QPointF(15, 11));
    p.drawLine(QPointF(15, 11), QPointF(20, 11));
    p.setPen(QPen(QColor(120, 120, 160), 1));
    // Text lines at y 14, 17, 20, 23 and 26; the red cut at 20 then covers the middle one.
    for (int y = 14; y <= 26; y += 3)
        p.drawLine(6, y, 17, y);
    // The cut across it and the scissors.
    p.setPen(QPen(QColor(200, 0, 0), 1, Qt::DashLine));
    p.drawLine(1, 20, 22, 20);
    p.setPen(QPen(QColor(40, 40, 40), 1.6));
    // The blades cross, and each ends beside one of the two rings drawn next.
    p.drawLine(QPointF(13, 16), QPointF(25, 23));
    p.drawLine(QPointF(13, 24), QPointF(25, 17));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0, 70, 170), 1.6));
    p.drawEllipse(QPointF(27.5, 24.5), 3, 3);
    p.drawEllipse(QPointF(27.5, 15.5), 3, 3);
    // The question balloon.
    p.setPen(QPen(QColor(160, 120, 0), 1));
    p.setBrush(QColor(255, 240, 130));
    p.drawEllipse(QRectF(19, 0.5, 12, 10));
    p.setPen(QColor(0, 0, 0));
    QFont font(QStringLiteral("Arial"));
    // Sized in pixels, so that the mark fits the 12 x 10 balloon whatever the screen's resolution.
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(19, 0.5, 12, 10), Qt::AlignCenter, QStringLiteral("?"));
    return pixmap;
}

// A sunken line two pixels high, owned by parent. Fill later gives it the place and width the
// texts call for.
QWidget* etchedLine(QWidget* parent, const char* name, int top, int width)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setGeometry(0, top, width, 2);
    return line;
}

// "#,##0" of a whole number in the user's locale.
QString groupedNumber(qint64 number)
{
    QLocale locale;
    // Clearing this one flag turns the group separators on even when the default locale leaves
    // them out; the other number options stay as they are.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(number);
}

} // namespace

// Joins the exact count and the same size in units of 1024 bytes with two decimals: 1457664 / 1024
// = 1423.5, which an English locale writes as 1,423.50.
QString SizeText(qint64 bytes)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return FormatStr(Str::Bytes, groupedNumber(bytes))
         + FormatStr(Str::KiloBytes, locale.toString(double(bytes) / 1024.0, 'f', 2));
}

// Creates each widget once, with the dialog or the band as its parent, so Qt frees them and no
// destructor is needed.
TInfoForm::TInfoForm(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("InfoForm"));
    // A fixed dialog border without the close command: only the two buttons end it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(440, kHeight);

    TopPanel = new QWidget(this);
    TopPanel->setObjectName(QStringLiteral("TopPanel"));
    TopPanel->setGeometry(0, 0, 440, 48);
    TopPanel->setAutoFillBackground(true);
    // The band takes the colours of a text field, Base as its ground and Text as its ink, so it
    // follows the desktop's colours, dark ones included.
    QPalette band = TopPanel->palette();
    band.setColor(QPalette::Window, band.color(QPalette::Base));
    band.setColor(QPalette::WindowText, band.color(QPalette::Text));
    TopPanel->setPalette(band);

    Image1 = new QLabel(TopPanel);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 32, 32);
    Image1->setPixmap(confirmIcon());

    laTitle = addLabel(TopPanel, "laTitle", 48, 6);
    QFont titleFont(QStringLiteral("Arial"));
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    laTitle->setFont(titleFont);
    laDescription = addLabel(TopPanel, "laDescription", 48, 27);

    Bevel2 = etchedLine(this, "Bevel2", 48, 440);
    Bevel1 = etchedLine(this, "Bevel1", 220, 440);

    laMessage = addLabel(this, "laMessage", 48, 57);
    // A read-only line edit instead of a label: a long path stays on one line and can be scrolled
    // and copied. ClickFocus keeps it out of the Tab order.
    edFileName = new QLineEdit(this);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    edFileName->setGeometry(48, 73, 344, 21);
    edFileName->setReadOnly(true);
    edFileName->setCursor(Qt::ArrowCursor);
    edFileName->setFocusPolicy(Qt::ClickFocus);
    laMessage2 = addLabel(this, "laMessage2", 48, 96);

    laBlockSizeTitle = addLabel(this, "laBlockSizeTitle", 48, 116);
    // Each value starts on top of its caption; Fill moves it to the right edge once its width is
    // known.
    laBlockSize = addLabel(this, "laBlockSize", 48, 116);
    laBlockCountTitle = addLabel(this, "laBlockCountTitle", 48, 134);
    laBlockCount = addLabel(this, "laBlockCount", 48, 134);
    laLastBlockSizeTitle = addLabel(this, "laLastBlockSizeTitle", 48, 152);
    laLastBlockSize = addLabel(this, "laLastBlockSize", 48, 152);
    for (QLabel* value : { laBlockSize, laBlockCount, laLastBlockSize })
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    laMode = addLabel(this, "laMode", 48, 173);
    QFont bold = laMode->font();
    bold.setBold(true);
    laMode->setFont(bold);
    // laTarget, laReplace and laAsk share one starting place. Fill stacks those that apply below
    // the mode.
    laTarget = addLabel(this, "laTarget", 48, 196);
    laTarget->setWordWrap(true);
    laTarget->setFixedWidth(kValueRight - 48);
    laTarget->setTextInteractionFlags(Qt::TextSelectableByMouse);
    laTarget->hide();
    laReplace = addLabel(this, "laReplace", 48, 196);
    laReplace->setWordWrap(true);
    laReplace->setFixedWidth(kValueRight - 48);
    laReplace->hide();
    laAsk = addLabel(this, "laAsk", 48, 196);

    btnYes = new QPushButton(this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnYes->setGeometry(275, 230, 75, 23);
    connect(btnYes, &QPushButton::clicked, this, [this] { done(Yes); });
    btnNo = new QPushButton(this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    btnNo->setGeometry(356, 230, 75, 23);
    // Until the focus moves to Yes, Enter answers No. Esc does too: QDialog rejects on it, and No
    // has the value of Rejected.
    btnNo->setDefault(true);
    connect(btnNo, &QPushButton::clicked, this, [this] { done(No); });
    setTabOrder(btnYes, btnNo);
    btnNo->setFocus();
}

QLabel* TInfoForm::addLabel(QWidget* parent, const char* name, int left, int top)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    return label;
}

// Works in two passes: texts first, each label fitted to its text, then places worked out from
// those sizes. A text set after its label has been placed would not be counted.
void TInfoForm::Fill(const QString& SourceName, qint64 BlockSize, qint64 LastBlockSize, qint64 TotalBlocks,
                     const QString& modeText, const QStringList& replacedFiles, const QString& targetFolder)
{
    setWindowTitle(LoadStr(Str::AppTitle));
    // A label outside a layout does not follow its text by itself, and the places below are
    // computed from width() and height().
    const auto set = [](QLabel* label, const QString& text) {
        label->setText(text);
        label->adjustSize();
    };
    set(laTitle, LoadStr(Str::ConfirmTitle));
    set(laDescription, LoadStr(Str::ConfirmDescription));
    // The band is as wide as the dialog; a wide desktop font is made smaller to keep the line whole.
    const int room = width() - laDescription->x() - 4;
    // Goes down by half a point at a time and stops at 6. A font set in pixels reports a point
    // size of -1 and is left as it is.
    QFont descriptionFont = laDescription->font();
    while (laDescription->width() > room && descriptionFont.pointSizeF() > 6) {
        descriptionFont.setPointSizeF(descriptionFont.pointSizeF() - 0.5);
        laDescription->setFont(descriptionFont);
        laDescription->adjustSize();
    }
    set(laBlockSizeTitle, LoadStr(Str::ConfirmBlockSize));
    set(laBlockCountTitle, LoadStr(Str::ConfirmBlockCount));
    set(laLastBlockSizeTitle, LoadStr(Str::ConfirmLastBlockSize));
    set(laMode, modeText);
    set(laAsk, LoadStr(Str::ConfirmAsk));
    btnYes->setText(LoadStr(Str::ButtonYes));
    btnNo->setText(LoadStr(Str::ButtonNo));
    set(laMessage, LoadStr(Str::ConfirmMessage));
    edFileName->setText(SourceName);
    // A path longer than the box shows its beginning, not its end.
    edFileName->setCursorPosition(0);
    set(laMessage2, LoadStr(Str::ConfirmMessage2));

    set(laBlockSize, SizeText(BlockSize));
    set(laBlockCount, QString::number(TotalBlocks));
    // With a last block size of 0 the row is hidden, and the loop that places the rows leaves no
    // gap for it.
    const bool lastShown = LastBlockSize != 0;
    if (lastShown)
        set(laLastBlockSize, SizeText(LastBlockSize));
    laLastBlockSizeTitle->setVisible(lastShown);
    laLastBlockSize->setVisible(lastShown);

    // The designed places hold at the designed font; a larger font moves each line down by
    // what its text needs and widens the dialog until no caption meets its value.
    const int gap = 2 * fontMetrics().averageCharWidth();
    int valueRight = kValueRight;
    const std::pair<QLabel*, QLabel*> rows[] = { { laBlockSizeTitle, laBlockSize },
                                                 { laBlockCountTitle, laBlockCount },
                                                 { laLastBlockSizeTitle, laLastBlockSize } };
    for (const auto& [title, value] : rows)
        valueRight = std::max(valueRight, title->x() + title->width() + gap + value->width());
    // At the designed font 392 + 48 = 440, the designed width. Beyond that the dialog grows with
    // the values and keeps the margin of 48 on the right.
    const int formWidth = std::max(440, valueRight + 48);
    // The y where the next line starts: the designed distance, or the widget's height and padding
    // if that is more. For the mode line (23, 7), a label 13 high gives max(23, 20) = 23 and one
    // 20 high gives 27.
    const auto below = [](QWidget* widget, int designed, int padding) {
        return widget->y() + std::max(designed, widget->height() + padding);
    };
    TopPanel->resize(formWidth, std::max(48, laDescription->y() + laDescription->height() + 6));
    Bevel2->setGeometry(0, TopPanel->height(), formWidth, 2);
    laMessage->move(48, TopPanel->height() + 9);
    edFileName->setGeometry(48, below(laMessage, 16, 1), valueRight - 48,
                            std::max(21, edFileName->sizeHint().height()));
    laMessage2->move(48, below(edFileName, 23, 2));
    int top = below(laMessage2, 20, 4);
    for (const auto& [title, value] : rows) {
        // isHidden and not isVisible: Fill runs before the dialog is shown, when isVisible is
        // still false for every child.
        if (title->isHidden())
            continue;
        const int height = std::max(title->height(), value->height());
        title->move(48, top);
        value->move(valueRight - value->width(), top);
        top += std::max(18, height + 2);
    }
    laMode->move(48, top + 3);
    top = below(laMode, 23, 7);

    // The target, the warning and the question follow, each as high as its text.
    laTarget->setVisible(!targetFolder.isEmpty());
    if (!targetFolder.isEmpty()) {
        // A long path breaks after its separators rather than running past the edge.
        QString shown = FormatStr(Str::ConfirmInto, targetFolder);
        // U+200B is a zero width space, at which the label may wrap without showing anything. The
        // tooltip gets the path without it.
        shown.replace(QLatin1Char('/'), QStringLiteral("/\u200b"));
        laTarget->setFixedWidth(valueRight - 48);
        laTarget->setText(shown);
        laTarget->setToolTip(targetFolder);
        laTarget->adjustSize();
        laTarget->move(48, top);
        top += laTarget->height() + 4;
    }
    laReplace->setVisible(!replacedFiles.isEmpty());
    if (!replacedFiles.isEmpty()) {
        // With six files this gives four names and an ellipsis, while the number in the text is
        // still 6.
        QString names = replacedFiles.mid(0, kReplacedNamesShown).join(QLatin1String(", "));
        if (replacedFiles.size() > kReplacedNamesShown)
            names += QStringLiteral(", \u2026");
        laReplace->setFixedWidth(valueRight - 48);
        // Both values go into one arg call, so a file name holding something like %2 is not taken
        // for a place marker.
        laReplace->setText(LoadStr(Str::ConfirmReplaces).arg(QString::number(replacedFiles.size()), names));
        laReplace->adjustSize();
        laReplace->move(48, top);
        top += laReplace->height() + 4;
    }
    laAsk->move(48, top);
    top = below(laAsk, 24, 6);
    Bevel1->setGeometry(0, top, formWidth, 2);
    // One size for both buttons, wide enough for the longer caption.
    const QSize button(std::max({ 75, btnYes->sizeHint().width(), btnNo->sizeHint().width() }),
                       std::max(23, btnYes->sizeHint().height()));
    // Placed from the right edge. At the designed size No is at 440 - 9 - 75 = 356 and Yes at 356
    // - 6 - 75 = 275, as in the constructor.
    btnNo->setGeometry(formWidth - 9 - button.width(), top + 10, button.width(), button.height());
    btnYes->setGeometry(btnNo->x() - 6 - button.width(), top + 10, button.width(), button.height());
    setFixedSize(formWidth, btnNo->y() + button.height() + 9);
}

// The buttons are not affected, as they end the dialog through done.
void TInfoForm::closeEvent(QCloseEvent* event)
{
    // The caption's close button and Alt+F4 do nothing.
    event->ignore();
}

// exec blocks in its own event loop; the answer is read from the form afterwards, while it still
// exists.
bool ConfirmSplit(const QString& SourceName, qint64 BlockSize, qint64 LastBlockSize, qint64 TotalBlocks,
                  const QString& modeText, const QStringList& replacedFiles, const QString& targetFolder,
                  QWidget* parent)
{
    TInfoForm form(parent);
    form.Fill(SourceName, BlockSize, LastBlockSize, TotalBlocks, modeText, replacedFiles, targetFolder);
    form.exec();
    return form.Confirmed();
}
