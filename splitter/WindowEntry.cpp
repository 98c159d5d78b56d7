#include "WindowEntry.h"

#include "Main.h"
#include "SingleInstance.h"
#include "StringTable.h"

#include <QApplication>

namespace {

// The channel of the single running window. Tests set TALVOSPLIT_INSTANCE_NAME so that they
// never meet the user's own window.
QString instanceName()
{
    const QString name = qEnvironmentVariable("TALVOSPLIT_INSTANCE_NAME");
    return name.isEmpty() ? SingleInstance::defaultName() : name;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int TalvoRunWindow(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QString title = LoadStr(Str::AppTitle);
    QApplication::setApplicationName(title);
    QApplication::setApplicationDisplayName(title);

    // A running window that still shows no file comes to the front and this start ends; the
    // argument, if any, is not passed on.
    SingleInstance instance(instanceName());
    if (instance.activateRunning())
        return 0;

    TMainFormOptions options;
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() >= 2)
        options.fileToSelect = arguments.at(1);
    TMainFormTalvoSplit window(std::move(options));
    QObject::connect(&window, &TMainFormTalvoSplit::closing, &instance, &SingleInstance::stopAnswering);
    window.show();
    instance.listen(&window, title);
    return app.exec();
}
