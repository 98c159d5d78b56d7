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

QIcon TalvoToolIcon(const QString& name)
{
    initImageResources();
    const QString file = QStringLiteral(":/talvo/images/%1.png").arg(name);
    if (name.isEmpty() || kIconNames.contains(name) || !QFile::exists(file))
        return {};
    // Both images by name: the icon itself looks for NAME@2x.png only on a screen of that density
    // at the moment it is made, and a window may move to another screen.
    QIcon icon;
    icon.addFile(file, QSize(16, 16));
    icon.addFile(QStringLiteral(":/talvo/images/%1@2x.png").arg(name), QSize(32, 32));
    return icon;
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
