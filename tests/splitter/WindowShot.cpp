// Draws the main window in split mode into a PNG, for the README:
//     talvosplit_screenshot picture.png [folder]
// Run offscreen (tools/screenshot.sh does, with an empty folder of its own). The files shown
// are made in folder (default: a temporary one), and the settings go to a temporary file.

#include "DriveInfo.h"
#include "Main.h"
#include "ShellTree.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include <cstdio>

namespace {

void pause(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: talvosplit_screenshot picture.png [folder]\n");
        return 2;
    }
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QTemporaryDir folder;
    if (!folder.isValid())
        return 1;
    const QDir documents(argc == 3 ? QDir(QString::fromLocal8Bit(argv[2])).filePath(QStringLiteral("Documents"))
                                   : folder.filePath(QStringLiteral("Documents")));
    const QString videos = documents.filePath(QStringLiteral("Videos"));
    const QString floppy = documents.filePath(QStringLiteral("Floppy"));
    QDir().mkpath(videos);
    QDir().mkpath(floppy);
    const QString file = QDir(videos).filePath(QStringLiteral("holiday.avi"));
    {
        QFile data(file);
        if (!data.open(QIODevice::WriteOnly))
            return 1;
        data.write(QByteArray(4000000, 'x'));
    }
    // A temporary folder may lie on tmpfs; show it as the disk it stands for.
    SetDriveTypeOverride([](const QString&) { return DriveType::Fixed; });

    // Only the picture's own files, not whatever else lies in the folders on the way.
    const QString shown = QDir(documents.filePath(QStringLiteral(".."))).canonicalPath();

    TMainFormOptions options;
    options.settingsFile = folder.filePath(QStringLiteral("talvosplit.ini"));
    options.dataFolder = folder.filePath(QStringLiteral("share"));
    options.fileToSelect = file;
    TMainFormTalvoSplit window(std::move(options));
    window.resize(720, 460);
    window.show();
    pause(1500);
    auto* source = window.findChild<ShellTree*>(QStringLiteral("shtSourceData"));
    source->setAllowFileHook([shown](const QFileInfo& info) {
        return info.canonicalFilePath().startsWith(shown + QLatin1Char('/'));
    });
    auto* target = window.findChild<ShellTree*>(QStringLiteral("shtTargetData"));
    target->setPath(floppy);
    pause(1500);
    // Once the background listing is in, the selections are scrolled into view.
    source->scrollTo(source->currentIndex(), QAbstractItemView::PositionAtCenter);
    target->scrollTo(target->currentIndex(), QAbstractItemView::PositionAtCenter);
    pause(300);
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "talvosplit_screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
