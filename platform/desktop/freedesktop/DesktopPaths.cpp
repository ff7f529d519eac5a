/*
 * Builds the user's folders as cleaned paths, worked out afresh on each call; the data and config
 * folders share one helper that takes an environment variable or falls back below home.
 */
#include "DesktopPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {

namespace {

QString baseFolder(const char* variable, const QString& fallbackBelowHome)
{
    QString value = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + fallbackBelowHome);
}

} // namespace

QString DesktopPaths::applicationSupport() const
{
    return baseFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString DesktopPaths::desktop() const
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (folder.isEmpty())
        return {};
    // home() is cleaned the same way, so a desktop given as /home/me/ still equals /home/me and
    // counts as turned off.
    folder = QDir::cleanPath(folder);
    if (!QFileInfo(folder).isDir() || folder == home())
        return {};
    return folder;
}

QString DesktopPaths::config() const
{
    return baseFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

QString DesktopPaths::home() const
{
    return QDir::cleanPath(QDir::homePath());
}

} // namespace platform
