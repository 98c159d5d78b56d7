// Shows the tab set and the bevel in their main configurations side by side.

#include "TalvoCtrls.h"
#include "TalvoTabs.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The ampersands are part of the strings, so a later call that names a page, such as
// setDisabledTabs, passes them too.
const QStringList kPages = {"&General", "&Blocks", "&Mode", "&Comment"};

// The label and the tab set are created without a parent. The layout hands them to the window it
// belongs to, which then deletes them. The returned pointer is only for setting further options.
TTalvoTabSet *addTabSet(QVBoxLayout *layout, const QString &title, const QStringList &captions)
{
    layout->addWidget(new QLabel(title));
    auto *tabs = new TTalvoTabSet;
    tabs->setTabs(captions);
    tabs->setMinimumWidth(320);
    tabs->setFixedHeight(21);
    layout->addWidget(tabs);
    return tabs;
}

TalvoImageList *makeImages(QObject *owner)
{
    auto *images = new TalvoImageList(QSize(10, 10), owner);
    for (QColor color : {QColor(Qt::darkGreen), QColor(Qt::darkBlue), QColor(Qt::darkRed)}) {
        QPixmap pixmap(10, 10);
        // A new pixmap has undefined content, so it is cleared before the circle is drawn.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setBrush(color);
        // The default pen adds one pixel to the width and height, so an ellipse of 9 by 9 fills
        // the 10 by 10 image without being cut.
        p.drawEllipse(0, 0, 9, 9);
        images->add(pixmap);
    }
    return images;
}

} // namespace

int main(int argc, char *argv[])
{
    // The application object must exist before the first widget. The window, declared after it, is
    // destroyed first and takes its child widgets along.
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Talvo controls"));
    auto *columns = new QGridLayout(&window);
    auto *tabColumn = new QVBoxLayout;
    columns->addLayout(tabColumn, 0, 0);

    addTabSet(tabColumn, "Defaults: middle flat, hanging from the top", kPages);

    auto *mainWindowLike = addTabSet(tabColumn, "Full flat, lowered border, plain selection", kPages);
    mainWindowLike->Options()->setFlatStyle(fsFullFlat);
    mainWindowLike->Options()->setBorderStyle(bvLowered);
    mainWindowLike->Options()->setBoldSelectedTab(false);
    mainWindowLike->Options()->setSeparatorOnSide(false);
    mainWindowLike->Options()->setRoundedCorners(false);
    mainWindowLike->setDisabledTabs({"&Mode"});

    auto *standing = addTabSet(tabColumn, "No flat, standing on the bottom, raised border", kPages);
    standing->setOrientation(toTop);
    standing->Options()->setFlatStyle(fsNoFlat);
    standing->Options()->setBorderStyle(bvRaised);

    QStringList many;
    for (int i = 1; i <= 12; ++i)
        many << QStringLiteral("Page %1").arg(i);
    auto *scrolling = addTabSet(tabColumn, "Twelve tabs with the scroller", many);
    scrolling->setTabHints({"First page", "Second page"});

    auto *withImages = addTabSet(tabColumn, "Images, hot images off, third tab without image", kPages);
    withImages->setImages(makeImages(&window));
    // One entry for each tab, in order: "x" is no number and leaves the third tab bare, while "2"
    // gives the fourth tab the dark red circle, the last of the three images.
    withImages->setIndexes({"0", "1", "x", "2"});
    tabColumn->addStretch();

    auto *bevelGrid = new QGridLayout;
    columns->addLayout(bevelGrid, 0, 1);
    const QStringList shapes = {"Box", "Frame", "TopLine", "BottomLine", "LeftLine", "RightLine",
                                "Spacer"};
    // The shape's value serves as index into the names and as grid row, so the names must follow
    // the order of the enumeration, starting at 0.
    for (int shape = bsBox; shape <= bsSpacer; ++shape) {
        bevelGrid->addWidget(new QLabel(shapes.at(shape)), shape, 0);
        for (int style = bsLowered; style <= bsRaised; ++style) {
            auto *bevel = new TTalvoBevel;
            bevel->setFixedSize(60, 30);
            bevel->setShape(TBevelShape(shape));
            bevel->setStyle(TBevelStyle(style));
            bevel->Margins()->setLeft(4);
            bevel->Margins()->setTop(4);
            bevel->Margins()->setRight(4);
            bevel->Margins()->setBottom(4);
            // Column 0 holds the shape's name, hence the shift by one: style 0 lands in column 1.
            bevelGrid->addWidget(bevel, shape, 1 + style);
        }
    }

    window.show();
    return app.exec();
}
