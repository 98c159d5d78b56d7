#include "DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

namespace {

const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";
// The service's default lifetime for the notice.
constexpr int kDefaultTimeout = -1;

} // namespace

void ShowDesktopNotice(QDBusConnection& bus, const QString& appName, const QString& iconName, const QString& title,
                       const QString& text)
{
    if (!bus.isConnected())
        return;
    // Asked first: a call to a name nobody owns would start the bus's activation of it, which a
    // bus without a notification service answers with an error that nobody reads anyway.
    QDBusConnectionInterface* names = bus.interface();
    if (!names || !names->isServiceRegistered(QLatin1String(kService)).value())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                                       QLatin1String(kService), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout. The body
    // is markup to some services: the text is escaped.
    call << appName << uint(0) << iconName << title << text.toHtmlEscaped() << QStringList() << QVariantMap()
         << kDefaultTimeout;
    bus.asyncCall(call);
}

void ShowDesktopNotice(const QString& appName, const QString& iconName, const QString& title, const QString& text)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    ShowDesktopNotice(bus, appName, iconName, title, text);
}
