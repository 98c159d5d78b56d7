// A desktop notification: the freedesktop notification service on the session bus shows a
// title and a line of text in its own place (a corner of the screen, the desktop's list).
// Without a session bus, or without the service on it, nothing is shown and nothing fails.
#pragma once

#include <QString>

class QDBusConnection;

// Sends the notification without waiting for the service's answer. appName names the sender,
// iconName is an icon of the desktop's theme (or empty).
void ShowDesktopNotice(const QString& appName, const QString& iconName, const QString& title, const QString& text);
// The same over bus (a test's own bus).
void ShowDesktopNotice(QDBusConnection& bus, const QString& appName, const QString& iconName, const QString& title,
                       const QString& text);
