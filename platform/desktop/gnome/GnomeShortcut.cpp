/*
 * Registers a custom GNOME shortcut that starts the program with --show-panel, by running the
 * gsettings tool. The texts for add come from accelerator, for the key, and showPanelCommand, for
 * the command line; add stores them under one fixed entry and then puts that entry in the
 * desktop's list of custom shortcuts. Lists and strings cross the process boundary as GVariant
 * text, which the parse and format functions read and write. No state is kept between calls: each
 * question is put to gsettings anew, and the caller waits for the answer.
 */
#include "GnomeShortcut.h"

#include "platform/Keys.h"
#include "platform/desktop/KeyMap.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <xkbcommon/xkbcommon.h>

namespace platform {

namespace {

constexpr int gsettingsPatienceMs = 5000;

struct Outcome {
    bool ok { false };
    QString output;
    QString error;
};

// Blocks until the tool ends or the time limit is reached. Failure comes back as an Outcome with
// ok false and a text in error; output is trimmed, as the tool ends its answer with a line break.
Outcome gsettings(const QStringList& arguments)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (program.isEmpty())
        return { false, {}, QStringLiteral("gsettings is not installed") };
    QProcess process;
    // Arguments and answers in UTF-8 whatever the session's language (under the C locale
    // gsettings would store a Korean name as question marks).
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(gsettingsPatienceMs)) {
        process.kill();
        // Waits for the killed process to be gone before the QProcess is destroyed.
        process.waitForFinished();
        return { false, {}, QStringLiteral("gsettings did not answer") };
    }
    const QString error = QString::fromUtf8(process.readAllStandardError()).trimmed();
    // A crash has no meaningful exit code, so a normal exit is required as well as code 0.
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return { ok, QString::fromUtf8(process.readAllStandardOutput()).trimmed(), ok ? QString() : error };
}

} // namespace

bool GnomeShortcut::isAvailable()
{
    return gsettings({ QStringLiteral("get"), listSchema, QStringLiteral("custom-keybindings") }).ok;
}

// Modifiers come first, in angle brackets and a fixed order: Command and Shift with a key whose
// symbol is named v give "<Shift><Super>v".
std::optional<QString> GnomeShortcut::accelerator(int keyCode, quint32 modifiers)
{
    const std::optional<KeyMapping> key = keyMappingForCode(keyCode);
    char name[64];
    if (!key || xkb_keysym_get_name(key->keysym, name, sizeof name) <= 0)
        return std::nullopt;
    QString out;
    if (modifiers & keys::shiftKey)
        out += QStringLiteral("<Shift>");
    if (modifiers & keys::controlKey)
        out += QStringLiteral("<Control>");
    if (modifiers & keys::optionKey)
        out += QStringLiteral("<Alt>");
    if (modifiers & keys::cmdKey)
        out += QStringLiteral("<Super>");
    return out + QString::fromLatin1(name);
}

QString GnomeShortcut::showPanelCommand()
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString found = QStandardPaths::findExecutable(QFileInfo(self).fileName());
    // The bare name is used when looking it up in PATH leads to this same executable after links
    // are resolved. Otherwise, also when nothing is found, the full path is written so that GNOME
    // starts this program and no namesake.
    QString program = QFileInfo(found).canonicalFilePath() == QFileInfo(self).canonicalFilePath()
        ? QFileInfo(self).fileName()
        : self;
    // GNOME splits the command as a shell would, without running one: quoted, a path with
    // spaces stays one word.
    if (program.contains(u' ') || program.contains(u'\'') || program.contains(u'"') || program.contains(u'\\'))
        program = u'\'' + QString(program).replace(QStringLiteral("'"), QStringLiteral("'\\''")) + u'\'';
    return program + QStringLiteral(" --show-panel");
}

// No value means success; otherwise the text says what failed. The entry's keys are written before
// it is listed, so the list does not point to a half-filled entry. Adding again overwrites name,
// command and binding and leaves the list alone.
std::optional<QString> GnomeShortcut::add(const QString& name, const QString& command, const QString& accelerator)
{
    const QString entry = entrySchema + u':' + entryPath;
    for (const auto& [key, value] :
         { std::pair { QStringLiteral("name"), name }, std::pair { QStringLiteral("command"), command },
           std::pair { QStringLiteral("binding"), accelerator } }) {
        const Outcome set = gsettings({ QStringLiteral("set"), entry, key, formatString(value) });
        if (!set.ok)
            return set.error;
    }
    const Outcome list = gsettings({ QStringLiteral("get"), listSchema, QStringLiteral("custom-keybindings") });
    if (!list.ok)
        return list.error;
    // The list also holds the user's other custom shortcuts. If it cannot be read, nothing is
    // written, because writing a list with just this entry would drop them.
    std::optional<QStringList> paths = parseStringList(list.output);
    if (!paths)
        return QStringLiteral("the list of custom shortcuts could not be read");
    if (paths->contains(entryPath))
        return std::nullopt;
    paths->append(entryPath);
    const Outcome set = gsettings(
        { QStringLiteral("set"), listSchema, QStringLiteral("custom-keybindings"), formatStringList(*paths) });
    if (!set.ok)
        return set.error;
    return std::nullopt;
}

// A failed call and an unreadable list both count as not listed.
bool GnomeShortcut::isListed()
{
    const Outcome list = gsettings({ QStringLiteral("get"), listSchema, QStringLiteral("custom-keybindings") });
    return list.ok && parseStringList(list.output).value_or(QStringList {}).contains(entryPath);
}

// Reads a GVariant string array: ['a', 'b'] gives a and b, and the typed empty form @as [] gives
// an empty list. No value means that the text is malformed, which callers must not take for an
// empty list.
std::optional<QStringList> GnomeShortcut::parseStringList(const QString& text)
{
    QString rest = text.trimmed();
    if (rest.startsWith(QLatin1String("@as ")))
        rest = rest.mid(4).trimmed();
    if (!rest.startsWith(u'[') || !rest.endsWith(u']'))
        return std::nullopt;
    QStringList items;
    qsizetype i = 1;
    const qsizetype end = rest.size() - 1;
    auto skipSpaces = [&] {
        while (i < end && rest.at(i).isSpace())
            ++i;
    };
    skipSpaces();
    while (i < end) {
        // GVariant prints a string that contains an apostrophe in double quotes, so either quote
        // may open an item and the same one must close it.
        const QChar quote = rest.at(i);
        if (quote != u'\'' && quote != u'"')
            return std::nullopt;
        QString item;
        for (++i; i < end && rest.at(i) != quote; ++i) {
            // The character after a backslash is taken as it is, so an escaped quote does not end
            // the item.
            if (rest.at(i) == u'\\' && i + 1 < end)
                ++i;
            item += rest.at(i);
        }
        if (i >= end)
            return std::nullopt; // no closing quote
        ++i;
        items.append(item);
        skipSpaces();
        if (i < end) {
            if (rest.at(i) != u',')
                return std::nullopt;
            ++i;
            skipSpaces();
        }
    }
    return items;
}

QString GnomeShortcut::formatString(const QString& text)
{
    QString escaped = text;
    // Backslashes are doubled first; the other way round, the ones added before apostrophes would
    // be doubled too. The text it's becomes 'it\'s'.
    escaped.replace(QStringLiteral("\\"), QStringLiteral("\\\\")).replace(QStringLiteral("'"), QStringLiteral("\\'"));
    return u'\'' + escaped + u'\'';
}

QString GnomeShortcut::formatStringList(const QStringList& items)
{
    // An empty list gives no element to infer a type from, so the type is written out.
    if (items.isEmpty())
        return QStringLiteral("@as []");
    QStringList quoted;
    for (const QString& item : items)
        quoted.append(formatString(item));
    return u'[' + quoted.join(QStringLiteral(", ")) + u']';
}

} // namespace platform
