#include "CommandLine.h"

#include <QApplication>
#include <QMainWindow>

#include <csignal>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    // A write past the file-size limit must fail with an error the engine reports, not kill us.
    std::signal(SIGXFSZ, SIG_IGN);

    // Two or more arguments: the command line, before any GUI object exists.
    if (argc >= 3)
        return RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvo split"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Talvo split"));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
