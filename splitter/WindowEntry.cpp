#include "WindowEntry.h"

#include <QApplication>
#include <QMainWindow>

extern "C" __attribute__((visibility("default"))) int TalvoRunWindow(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Talvo split"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Talvo split"));
    window.resize(640, 480);
    window.show();
    return app.exec();
}
