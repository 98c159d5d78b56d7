// talvostub: without a parameter, the launcher at the head of a self-uniting first block;
// with the path of a first block, the window that unites the set.
#include "Main.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // The plain stub file, started by itself, carries no set: end before any display is needed.
    if (argc < 2 && IsPlainStub(QStringLiteral("/proc/self/exe"), GetImageSize()))
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("talvostub"));
    QApplication::setApplicationDisplayName(QStringLiteral("Talvo stub"));

    TStubProgram program;
    program.FileName = QCoreApplication::applicationFilePath();
    program.Params = QCoreApplication::arguments().mid(1);
    TMainFormTalvoUnite window(program);
    if (window.isLauncher())
        return 0;
    window.show();
    return app.exec();
}
