// Desktop entries and mimeapps.list files are written by every package and by hand. Read as any
// bytes, an entry must come back the same when written out again under the format's escaping
// rules; written by those rules from chosen values, with comments, other groups, repeated keys
// and blanks around '=', it must read as exactly those values. The same for the default
// applications of a mimeapps.list.

#include "FuzzInput.h"
#include "platform/desktop/freedesktop/DesktopEntries.h"
#include "platform/desktop/freedesktop/DesktopFileManager.h"

#include <cstdint>
#include <cstdlib>

using platform::DesktopEntries;
using platform::DesktopEntry;
using platform::DesktopFileManager;

namespace {

// A value from an alphabet rich in what the format treats specially.
QString specialText(FuzzInput& in, int maxLength = 12)
{
    // Besides separators and escapes, the alphabet holds 's', which after a backslash looks like
    // the escape for a space, and blanks other than the ASCII space, which a reader that trims too
    // widely would lose.
    static const QString alphabet = QStringLiteral("a Z;\\\t\n\r=[]#s한\u3000\u00A0é\v");
    QString out;
    // The length runs from 0 to maxLength inclusive. An exhausted input reads as zeros, so the
    // string is then empty.
    for (int n = in.byte() % (maxLength + 1); n > 0; --n)
        out += alphabet[in.byte() % alphabet.size()];
    return out;
}

// A string value as the format writes it: \s \n \t \r \\ for the characters that need them; a
// space inside the value may be written either way. Lists also escape ';'.
enum class Field { value, listItem };
// Without choices the result depends on the value alone: inner spaces stay plain. With choices
// each inner space uses up one flag, so " a b" becomes either "\sa b" or "\sa\sb".
QByteArray escaped(const QString& value, Field field, FuzzInput* choices = nullptr)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case ';':
            out += field == Field::listItem ? QStringLiteral("\\;") : QStringLiteral(";");
            break;
        case ' ': {
            // A plain space at the start could not be told from the blank allowed after '=', so
            // spaces at either end are escaped in every case.
            const bool atEdge = i == 0 || i == value.size() - 1;
            out += atEdge || (choices && choices->flag()) ? QStringLiteral("\\s") : QStringLiteral(" ");
            break;
        }
        default: out += c; break;
        }
    }
    return out.toUtf8();
}

// Joins the items with ';', escaping any ';' inside them: "a;b" and "c" give "a\;b;c;". An empty
// list gives no bytes at all.
QByteArray listLine(const QStringList& items, FuzzInput* choices = nullptr)
{
    QByteArray out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i)
            out += ';';
        out += escaped(items[i], Field::listItem, choices);
    }
    // The closing ';' may be left out only when choices are given. defaultsList relies on its
    // presence, as it joins lists of one item each.
    if (!items.isEmpty() && (!choices || choices->flag()))
        out += ';';
    return out;
}

// Writes every field except the id, which fromBytes takes as an argument. The name goes out as the
// plain Name key, whichever translation it was read from.
QByteArray written(const DesktopEntry& entry, FuzzInput* choices = nullptr)
{
    auto blank = [&] { return choices && choices->flag() ? QByteArray(" ") : QByteArray(); };
    auto line = [&](const char* key, const QByteArray& value) {
        return QByteArray(key) + blank() + '=' + blank() + value + '\n';
    };
    QByteArray out = "[Desktop Entry]\n";
    out += line("Name", escaped(entry.name, Field::value, choices));
    out += line("Exec", escaped(entry.exec, Field::value, choices));
    out += line("StartupWMClass", escaped(entry.startupWMClass, Field::value, choices));
    out += line("Icon", escaped(entry.icon, Field::value, choices));
    out += line("Type", escaped(entry.type, Field::value, choices));
    out += line("Categories", listLine(entry.categories, choices));
    out += line("MimeType", listLine(entry.mimeTypes, choices));
    out += line("NoDisplay", entry.noDisplay ? "true" : "false");
    out += line("Hidden", entry.hidden ? "true" : "false");
    return out;
}

const QString id = QStringLiteral("org.example.App");
// Only Name[ko] is written below, so a translated name is found through the second tag, after
// ko_KR has found nothing.
const QStringList tags { QStringLiteral("ko_KR"), QStringLiteral("ko") };

void entryFromAnyBytes(const QByteArray& bytes)
{
    const std::optional<DesktopEntry> entry = DesktopEntries::fromBytes(bytes, id, tags);
    // Bytes that give no entry are a valid outcome; only an entry that was read has to survive the
    // round trip.
    if (!entry)
        return;
    const std::optional<DesktopEntry> again = DesktopEntries::fromBytes(written(*entry), id, tags);
    if (!again || !(*again == *entry))
        std::abort();
}

// Up to three items. Empty draws are dropped, so the expected lists hold no empty item and may be
// shorter than the count drawn.
QStringList items(FuzzInput& in)
{
    QStringList out;
    for (int n = in.byte() % 4; n > 0; --n)
        if (QString item = specialText(in); !item.isEmpty())
            out.append(item);
    return out;
}

void entryFromValues(FuzzInput& in)
{
    DesktopEntry expected;
    expected.id = id;
    const QString untranslated = specialText(in);
    const QString korean = specialText(in);
    // The Name[ko] line is written even when its value is empty, and an empty translation must
    // then fall back to the plain name.
    expected.name = korean.isEmpty() ? untranslated : korean;
    expected.exec = specialText(in);
    expected.startupWMClass = specialText(in);
    expected.icon = specialText(in);
    expected.type = specialText(in);
    expected.categories = items(in);
    expected.mimeTypes = items(in);
    expected.noDisplay = in.flag();
    expected.hidden = in.flag();

    // The file's plain Name line carries the untranslated text, while expected keeps the name that
    // the reader should choose.
    DesktopEntry plain = expected;
    plain.name = untranslated;
    QByteArray file;
    if (in.flag())
        file += "# written by hand\n\n[Other Group]\nName=not this one\n";
    file += written(plain, &in);
    file += "Name[ko]=" + escaped(korean, Field::value, &in) + '\n';
    file += "Name[de]=Falsch\n";
    // These lines still belong to the [Desktop Entry] group, so they must come before the action
    // group below. The first value of a repeated key wins.
    if (in.flag())
        file += "Name=second Name is ignored\nExec=second\n";
    file += "#Icon=commented out\n";
    if (in.flag())
        file += "[Desktop Action new]\nName=New Window\nStartupWMClass=stolen\n";
    // Line breaks inside values are already escaped, so this changes only the line ends.
    if (in.flag())
        file.replace('\n', "\r\n");

    const std::optional<DesktopEntry> read = DesktopEntries::fromBytes(file, id, tags);
    if (!read || !(*read == expected))
        std::abort();
}

const QString folderType = QStringLiteral("inode/directory");

// With choices, a blank may follow each ';', as in "a.desktop; b.desktop;", and must not become
// part of the next id.
QByteArray defaultsList(const QString& type, const QStringList& ids, FuzzInput* choices = nullptr)
{
    QByteArray out = "[Default Applications]\n" + type.toUtf8() + '=';
    for (const QString& appId : ids)
        out += listLine({ appId }, nullptr) + (choices && choices->flag() ? " " : "");
    return out + '\n';
}

void mimeAppsFromAnyBytes(const QByteArray& bytes)
{
    for (const QString& type : { folderType, QStringLiteral("text/plain") }) {
        const QStringList ids = DesktopFileManager::defaultApplications(bytes, type);
        for (const QString& appId : ids)
            if (appId.isEmpty() || appId != appId.trimmed())
                std::abort();
        if (!ids.isEmpty() && DesktopFileManager::defaultApplications(defaultsList(type, ids), type) != ids)
            std::abort();
    }
}

void mimeAppsFromValues(FuzzInput& in)
{
    // Ids may contain ';' and backslashes but no blanks, and the suffix keeps them from being
    // empty.
    auto appIds = [&] {
        QStringList out;
        for (int n = in.byte() % 4; n > 0; --n) {
            static const QString alphabet = QStringLiteral("abc.-_9;\\");
            QString appId;
            for (int k = 1 + in.byte() % 6; k > 0; --k)
                appId += alphabet[in.byte() % alphabet.size()];
            out.append(appId + QStringLiteral(".desktop"));
        }
        return out;
    };
    const QStringList added = appIds();
    const QStringList defaults = appIds();
    const QStringList removed = appIds();
    QByteArray file = "# the user's choices\n[Added Associations]\n" + folderType.toUtf8() + '=' + listLine(added) + '\n';
    if (in.flag())
        file += "[Removed Associations]\n" + folderType.toUtf8() + '=' + listLine(removed) + '\n';
    file += defaultsList(QStringLiteral("text/plain"), appIds());
    if (!defaults.isEmpty())
        file += defaultsList(folderType, defaults, &in);
    // The group and key are repeated on purpose: the earlier line wins if there was one, otherwise
    // later.desktop is the answer.
    file += "[Default Applications]\n" + folderType.toUtf8() + "=later.desktop\n";
    const QStringList expected = defaults.isEmpty() ? QStringList { QStringLiteral("later.desktop") } : defaults;
    if (DesktopFileManager::defaultApplications(file, folderType) != expected)
        std::abort();
}

} // namespace

// The first byte picks the case and the rest feeds it. Empty input reads as 0 and tests an entry
// of no bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in { data, size };
    switch (in.byte() % 4) {
    case 0: entryFromAnyBytes(in.rest()); break;
    case 1: entryFromValues(in); break;
    case 2: mimeAppsFromAnyBytes(in.rest()); break;
    default: mimeAppsFromValues(in); break;
    }
    return 0;
}
