#include "DesktopColorScheme.h"

#include <QColor>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace platform {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString schemeKey = QStringLiteral("color-scheme");

// The portal wraps the value in one variant (ReadOne) or two (the older Read).
std::optional<uint> portalValue(QVariant value)
{
    for (int depth = 0; depth < 4 && value.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    return ok ? std::optional<uint>(scheme) : std::nullopt;
}

// The value of `key` in the [group] of an ini text; none when it is not there.
std::optional<QByteArray> iniValue(const QByteArray& ini, const QByteArray& group, const QByteArray& key)
{
    bool inGroup = false;
    for (QByteArray line : ini.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inGroup = line == '[' + group + ']';
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inGroup && equals > 0 && line.left(equals).trimmed() == key)
            return line.mid(equals + 1).trimmed();
    }
    return std::nullopt;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // Settings files are small; a huge one is not a settings file.
    return file.open(QIODevice::ReadOnly) ? file.read(1 << 20) : QByteArray();
}

} // namespace

DesktopColorScheme::DesktopColorScheme(QDBusConnection bus, QString configHome)
    : m_bus(std::move(bus))
    , m_configHome(std::move(configHome))
{
    m_files = schemeOfFiles(); // the first answer, not a change

    watch();
    // A settings tool writes a new file and renames it over the old one: the folders are
    // watched for that, and the files again afterwards.
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] {
        readFiles();
        watch();
    });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        readFiles();
        watch();
    });
    if (m_bus.isConnected()) {
        m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                      SLOT(settingChanged(QDBusMessage)));
        // A portal that comes later is read when it comes, and one that goes tells nothing more.
        m_portalWatcher.setConnection(m_bus);
        m_portalWatcher.addWatchedService(portalService);
        connect(&m_portalWatcher, &QDBusServiceWatcher::serviceRegistered, this, [this] { readPortal(); });
        connect(&m_portalWatcher, &QDBusServiceWatcher::serviceUnregistered, this,
                [this] { update(std::nullopt, m_files); });
        readPortal();
    }
}

std::optional<ColorScheme::Scheme> DesktopColorScheme::preferred()
{
    if (m_portal)
        if (const std::optional<Scheme> scheme = fromPortal(*m_portal))
            return scheme;
    return m_files;
}

void DesktopColorScheme::setChangeHandler(std::function<void()> handler)
{
    m_handler = std::move(handler);
}

std::optional<ColorScheme::Scheme> DesktopColorScheme::fromPortal(uint value)
{
    switch (value) {
    case 1:
        return Scheme::dark;
    case 2:
        return Scheme::light;
    default:
        return std::nullopt;
    }
}

std::optional<ColorScheme::Scheme> DesktopColorScheme::fromGtkTheme(const QString& name)
{
    const QString theme = name.trimmed();
    if (theme.isEmpty())
        return std::nullopt;
    // GTK_THEME names a variant after a colon; a theme's dark form ends in "-dark".
    const QString variant = theme.section(u':', 1);
    const QString base = theme.section(u':', 0, 0);
    const bool dark = variant.compare(QLatin1String("dark"), Qt::CaseInsensitive) == 0
        || base.endsWith(QLatin1String("-dark"), Qt::CaseInsensitive);
    return dark ? Scheme::dark : Scheme::light;
}

std::optional<ColorScheme::Scheme> DesktopColorScheme::fromGtkSettings(const QByteArray& ini)
{
    if (const std::optional<QByteArray> prefer = iniValue(ini, "Settings", "gtk-application-prefer-dark-theme"))
        if (*prefer == "1" || prefer->compare("true", Qt::CaseInsensitive) == 0)
            return Scheme::dark;
    if (const std::optional<QByteArray> name = iniValue(ini, "Settings", "gtk-theme-name"))
        return fromGtkTheme(QString::fromUtf8(*name).remove(u'"'));
    return std::nullopt;
}

std::optional<ColorScheme::Scheme> DesktopColorScheme::fromKdeGlobals(const QByteArray& ini)
{
    const std::optional<QByteArray> background = iniValue(ini, "Colors:Window", "BackgroundNormal");
    if (!background)
        return std::nullopt;
    const QList<QByteArray> parts = background->split(',');
    if (parts.size() < 3)
        return std::nullopt;
    int rgb[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        rgb[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || rgb[i] < 0 || rgb[i] > 255)
            return std::nullopt;
    }
    return qGray(rgb[0], rgb[1], rgb[2]) < 128 ? Scheme::dark : Scheme::light;
}

void DesktopColorScheme::settingChanged(const QDBusMessage& signal)
{
    const QList<QVariant> arguments = signal.arguments();
    if (arguments.size() < 3 || arguments[0].toString() != appearanceGroup || arguments[1].toString() != schemeKey)
        return;
    update(portalValue(arguments[2]), m_files);
}

void DesktopColorScheme::readPortal()
{
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << appearanceGroup << schemeKey;
    // Asked only of a portal that runs: starting one for this question would bring up the portal,
    // its desktop's back end and their helpers, tens of megabytes for one setting.
    call.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        finished->deleteLater();
        const QDBusMessage reply = finished->reply();
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return; // no portal, or it knows no colour scheme
        update(portalValue(reply.arguments().first()), m_files);
    });
}

void DesktopColorScheme::readFiles()
{
    update(m_portal, schemeOfFiles());
}

std::optional<ColorScheme::Scheme> DesktopColorScheme::schemeOfFiles() const
{
    std::optional<Scheme> files;
    const QString environment = qEnvironmentVariable("GTK_THEME");
    if (!environment.isEmpty())
        files = fromGtkTheme(environment);
    for (const char* folder : { "gtk-4.0", "gtk-3.0" })
        if (!files)
            files = fromGtkSettings(
                readFile(m_configHome + u'/' + QLatin1String(folder) + QStringLiteral("/settings.ini")));
    if (!files)
        files = fromKdeGlobals(readFile(m_configHome + QStringLiteral("/kdeglobals")));
    return files;
}

void DesktopColorScheme::watch()
{
    if (m_configHome.isEmpty())
        return;
    QStringList paths { m_configHome,
                        m_configHome + QStringLiteral("/gtk-3.0"),
                        m_configHome + QStringLiteral("/gtk-4.0"),
                        m_configHome + QStringLiteral("/gtk-3.0/settings.ini"),
                        m_configHome + QStringLiteral("/gtk-4.0/settings.ini"),
                        m_configHome + QStringLiteral("/kdeglobals") };
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    paths.removeIf([&](const QString& path) { return watched.contains(path) || !QFileInfo::exists(path); });
    if (!paths.isEmpty())
        m_watcher.addPaths(paths);
}

void DesktopColorScheme::update(std::optional<uint> portal, std::optional<Scheme> files)
{
    const std::optional<Scheme> before = preferred();
    m_portal = portal;
    m_files = files;
    if (preferred() == before)
        return;
    // Later on the main loop: the handler redraws windows and the tray icon.
    QTimer::singleShot(0, this, [this] {
        if (m_handler)
            m_handler();
    });
}

} // namespace platform
