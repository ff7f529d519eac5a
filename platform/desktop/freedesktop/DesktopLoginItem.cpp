#include "DesktopLoginItem.h"

#include "DesktopEntries.h"
#include "DesktopPaths.h"
#include "brand/Brand.h"
#include "platform/SafeFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <limits>

namespace platform {

namespace {

// The file a program of an Exec line runs: a bare name is looked up on PATH, as the session
// manager does; anything else must be an absolute path to an executable file. Empty when none.
QString resolveProgram(const QString& program)
{
    if (program.isEmpty())
        return {};
    if (!program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(program);
    const QFileInfo info(program);
    return info.isAbsolute() && info.isFile() && info.isExecutable() ? program : QString();
}

bool sameFile(const QString& a, const QString& b)
{
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

} // namespace

DesktopLoginItem::DesktopLoginItem()
    : DesktopLoginItem(DesktopPaths().config() + QStringLiteral("/autostart/") + QString::fromUtf8(brand::identifier)
                           + QStringLiteral(".desktop"),
                       QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath())
{
}

DesktopLoginItem::DesktopLoginItem(QString entryPath, QString executable)
    : m_entryPath(std::move(entryPath))
    , m_executable(std::move(executable))
{
}

QString DesktopLoginItem::execValue(const QString& executable)
{
    // Inside an Exec argument in double quotes, `"`, `` ` ``, `$` and `\` take a backslash;
    // an argument with any reserved character must be quoted. '%' starts a field code and is
    // doubled. The value as a whole is then a string of the file, whose own escapes double
    // every backslash and spell out control characters.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = false;
    for (QChar c : executable)
        quote = quote || reserved.contains(c);
    QString argument;
    for (QChar c : executable) {
        if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')))
            argument += QLatin1Char('\\');
        argument += c;
        if (c == QLatin1Char('%'))
            argument += QLatin1Char('%');
    }
    if (quote)
        argument = QLatin1Char('"') + argument + QLatin1Char('"');
    return stringValue(argument);
}

QString DesktopLoginItem::stringValue(const QString& text)
{
    QString value;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\': value += QStringLiteral("\\\\"); break;
        case '\n': value += QStringLiteral("\\n"); break;
        case '\t': value += QStringLiteral("\\t"); break;
        case '\r': value += QStringLiteral("\\r"); break;
        default: value += c; break;
        }
    }
    return value;
}

QString DesktopLoginItem::programOf(const QString& exec)
{
    const QString line = exec.trimmed();
    QString program;
    if (line.startsWith(QLatin1Char('"'))) {
        for (qsizetype i = 1; i < line.size() && line.at(i) != QLatin1Char('"'); ++i) {
            if (line.at(i) == QLatin1Char('\\') && i + 1 < line.size())
                ++i;
            program += line.at(i);
        }
    } else {
        for (QChar c : line) {
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t'))
                break;
            program += c;
        }
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

bool DesktopLoginItem::isInstalled() const
{
    return sameFile(QStandardPaths::findExecutable(QFileInfo(m_executable).fileName()), m_executable);
}

LoginItemStatus DesktopLoginItem::status()
{
    const std::optional<QString> program = activeProgram();
    if (!program)
        return LoginItemStatus::notRegistered;
    // The entry is there, but the session would fail to start it: a build folder that was
    // removed, or a package that was uninstalled.
    return resolveProgram(*program).isEmpty() ? LoginItemStatus::notFound : LoginItemStatus::enabled;
}

std::optional<QString> DesktopLoginItem::staleProgram()
{
    if (!isInstalled())
        return std::nullopt;
    const std::optional<QString> program = activeProgram();
    if (!program)
        return std::nullopt;
    // An entry of this program written before entries named it in TryExec as well: renewed, so
    // that the session passes over it once the program is removed.
    if (sameFile(resolveProgram(*program), m_executable) && namesTryExec())
        return std::nullopt;
    return *program;
}

bool DesktopLoginItem::namesTryExec() const
{
    QFile file(m_entryPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : file.read(1 << 20).split('\n')) {
        const qsizetype equals = line.indexOf('=');
        if (equals > 0 && line.left(equals).trimmed() == "TryExec")
            return true;
    }
    return false;
}

std::optional<QString> DesktopLoginItem::activeProgram() const
{
    if (!QFileInfo(m_entryPath).isFile())
        return std::nullopt;
    std::optional<DesktopEntry> entry = DesktopEntries::atPath(m_entryPath);
    if (!entry || entry->hidden)
        return std::nullopt;
    // GNOME's switch for an autostart entry that the user turned off without deleting it.
    if (const std::unique_ptr<QFile> file = openRegularFile(m_entryPath, std::numeric_limits<qint64>::max())) {
        const QByteArray text = file->read(1 << 20);
        for (const QByteArray& line : text.split('\n')) {
            QByteArray trimmed = line.trimmed();
            if (trimmed.startsWith("X-GNOME-Autostart-enabled")) {
                qsizetype equals = trimmed.indexOf('=');
                if (equals > 0 && trimmed.left(equals).trimmed() == "X-GNOME-Autostart-enabled"
                    && trimmed.mid(equals + 1).trimmed() == "false")
                    return std::nullopt;
            }
        }
    }
    return programOf(entry->exec);
}

std::optional<QString> DesktopLoginItem::registerItem()
{
    const QString folder = QFileInfo(m_entryPath).absolutePath();
    if (!QDir().mkpath(folder))
        return QStringLiteral("자동 실행 폴더를 만들 수 없습니다: %1").arg(folder);

    QByteArray text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += QByteArray("Name=") + brand::name + "\n";
    text += QByteArray("Name[ko]=") + brand::displayName + "\n";
    // The installed copy by name: the entry then follows the package wherever PATH finds it.
    const QString program = isInstalled() ? QFileInfo(m_executable).fileName() : m_executable;
    text += "Exec=" + execValue(program).toUtf8() + "\n";
    // Once the program is removed (the package uninstalled, the build folder deleted), the
    // session manager passes over the entry instead of failing to start it at every login.
    text += "TryExec=" + stringValue(program).toUtf8() + "\n";
    text += QByteArray("Icon=") + brand::identifier + "\n";
    text += "Terminal=false\n";
    text += "NoDisplay=false\n";
    text += "X-GNOME-Autostart-enabled=true\n";

    // Readable by all, as the session's other entries are; only a file of the user's own is replaced.
    if (const std::optional<QString> failure = replaceFile(m_entryPath, text, 0644))
        return QStringLiteral("자동 실행 항목을 저장할 수 없습니다: %1: %2").arg(m_entryPath, *failure);
    return std::nullopt;
}

std::optional<QString> DesktopLoginItem::unregisterItem()
{
    QFile file(m_entryPath);
    if (!file.exists())
        return std::nullopt;
    if (!file.remove())
        return QStringLiteral("자동 실행 항목을 지울 수 없습니다: %1: %2").arg(m_entryPath, file.errorString());
    return std::nullopt;
}

} // namespace platform
