#include "TalvoImages.h"

#include <QFile>

// The images live in this library's resource file; registering them from the functions that
// use them makes the linker keep them in every program that shows one.
static void initImageResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(TalvoImages);
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

const QStringList kIconNames{"MAINICON",    "MAINICON000", "MAINICON001", "MAINICON002",
                             "MAINICON003", "MAINICONTVO", "MAINICONDOS"};
const int kIconSizes[] = {16, 32, 48};

QString iconFile(const QString& name, int size)
{
    return QStringLiteral(":/talvo/images/%1-%2.png").arg(name).arg(size);
}

} // namespace

QIcon TalvoIcon(const QString& name)
{
    initImageResources();
    if (!kIconNames.contains(name))
        return {};
    QIcon icon;
    for (int size : kIconSizes)
        icon.addFile(iconFile(name, size), QSize(size, size));
    return icon;
}

QPixmap TalvoBitmap(const QString& name)
{
    initImageResources();
    if (name.isEmpty() || kIconNames.contains(name))
        return {};
    return QPixmap(QStringLiteral(":/talvo/images/%1.png").arg(name));
}

QStringList TalvoIconNames()
{
    return kIconNames;
}

QString TalvoIconFile(const QString& name, int size)
{
    initImageResources();
    const QString file = iconFile(name, size);
    return kIconNames.contains(name) && QFile::exists(file) ? file : QString();
}
