// Draws the main window in split mode, a split under way, into a PNG, for the README:
//     talvosplit_screenshot picture.png [folder]
// Run offscreen (tools/screenshot.sh does, with an empty folder of its own). The files shown
// are made in folder (default: a temporary one), and the settings go to a temporary file. The
// split asks for each floppy; the picture is taken at such a request once the run has gone
// on long enough to tell its speed, and the split is then abandoned.

#include "DriveInfo.h"
#include "Main.h"
#include "ShellTree.h"
#include "WindowDialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

void pause(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Answers the split's boxes without showing them, and takes the picture at a floppy request.
class ShotDialogs : public WindowDialogs {
public:
    std::function<bool()> atRequest;   // true once the picture is taken
    bool confirmSplit(QWidget*, const QString&, qint64, qint64, qint64, const QString&, const QStringList&,
                      const QString&) override
    {
        return true;
    }
    bool needDiskForBlock(QWidget*, int, quint16, quint16, const QString& path, bool& dontAsk, QString& newPath) override
    {
        dontAsk = false;
        newPath = path;
        return !atRequest();
    }
    void showMessage(QWidget*, Icon, const QString&, const QString&) override {}
    bool showCompletion(QWidget*, const QString&, const QString&) override { return false; }
    void notify(const QString&, const QString&) override {}
};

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
        // With holes: the split reads it as fast as the disk gives zeros.
        QFile data(file);
        if (!data.open(QIODevice::WriteOnly) || !data.resize(60000000))
            return 1;
    }
    // A temporary folder may lie on tmpfs; show it as the disk it stands for.
    SetDriveTypeOverride([](const QString&) { return DriveType::Fixed; });

    // Only the picture's own files, not whatever else lies in the folders on the way.
    const QString shown = QDir(documents.filePath(QStringLiteral(".."))).canonicalPath();

    TMainFormOptions options;
    options.settingsFile = folder.filePath(QStringLiteral("talvosplit.ini"));
    QSettings(options.settingsFile, QSettings::IniFormat).setValue(QStringLiteral("Settings/AskForEachDisk"), QStringLiteral("1"));
    options.dataFolder = folder.filePath(QStringLiteral("share"));
    options.fileToSelect = file;
    auto dialogs = std::make_unique<ShotDialogs>();
    ShotDialogs* shotDialogs = dialogs.get();
    options.dialogs = std::move(dialogs);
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
    // Each floppy takes a moment to change; after a second and a half the line tells the
    // speed and the time left.
    QElapsedTimer run;
    bool saved = false;
    shotDialogs->atRequest = [&] {
        pause(60);
        if (run.elapsed() < 1500)
            return false;
        saved = window.grab().save(QString::fromLocal8Bit(argv[1]));
        return true;
    };
    QTimer::singleShot(0, &window, [&] {
        run.start();
        window.TheSplit();
        app.quit();
    });
    app.exec();
    if (!saved) {
        std::fprintf(stderr, "talvosplit_screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
