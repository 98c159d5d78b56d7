// Splits a file as the window does, through its run controller (worker thread, queued
// progress, next-disk requests answered on the main thread), with no dialog to answer; prints
// the wall time in seconds. bench/window_bench.sh sets it against "talvosplit /split".
//   window_split source folder blockSize [bufferSize]
#include "RunController.h"
#include "SplitPlan.h"
#include "WindowDialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: window_split source folder blockSize [bufferSize]\n");
        return 2;
    }
    RunRequest request;
    request.kind = RunRequest::Kind::Split;
    request.source = args[1];
    request.mode = int(SplitMode::Default);
    request.firstBlock = FirstBlockPath(request.source, args[2], SplitMode::Default);
    request.blockSize = args[3].toLongLong();
    request.bufferSize = args.size() > 4 ? args[4].toInt() : kDefaultBufferSize;
    // As the window counts: the progress reaches a receiver on the main thread.
    WindowDialogs dialogs;
    RunController controller(dialogs);
    qint64 lastPosition = 0;
    QObject::connect(&controller, &RunController::progress, &app, [&](qint64 position) { lastPosition = position; });
    QEventLoop loop;
    QObject::connect(&controller, &RunController::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    controller.start(request);
    loop.exec();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    if (controller.result().verdict != RunResult::Verdict::Completed) {
        std::fprintf(stderr, "the split did not complete: %s\n", qPrintable(controller.result().error));
        return 1;
    }
    std::printf("%.6f\n", seconds);
    return lastPosition > 0 ? 0 : 1;
}
