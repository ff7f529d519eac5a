#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The per-user preferences of the domain com.tavrilo.app.
//
// Every read is typed: it answers none both for a missing key and for a value that was stored
// with another type, so a caller never has to guess what a stored string meant. Writes replace
// whatever type the key held before.
namespace platform {

class Defaults {
public:
    virtual ~Defaults() = default;

    virtual std::optional<qint64> integer(const QString& key) const = 0;
    virtual std::optional<double> date(const QString& key) const = 0; // seconds since 1970
    virtual std::optional<bool> boolean(const QString& key) const = 0;
    virtual std::optional<QString> string(const QString& key) const = 0;
    virtual std::optional<QStringList> stringList(const QString& key) const = 0;
    virtual bool contains(const QString& key) const = 0;

    virtual void setInteger(const QString& key, qint64 value) = 0;
    virtual void setDate(const QString& key, double secondsSince1970) = 0;
    virtual void setBoolean(const QString& key, bool value) = 0;
    virtual void setString(const QString& key, const QString& value) = 0;
    virtual void setStringList(const QString& key, const QStringList& value) = 0;
    virtual void remove(const QString& key) = 0;
};

// The applications whose copies are never recorded while the user has stored no list of their
// own: the common password managers, by the desktop-file ids a Linux desktop knows them by.
inline QStringList builtInExcludedApps()
{
    return {
        QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("keepassxc"),
        QStringLiteral("bitwarden"), QStringLiteral("com.bitwarden.desktop"),
        QStringLiteral("1password"), QStringLiteral("keepass2"),
        QStringLiteral("org.gnome.seahorse.Application"), QStringLiteral("org.gnome.World.Secrets"),
        QStringLiteral("org.kde.kwalletmanager5"),
    };
}

} // namespace platform
