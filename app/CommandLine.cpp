/*
 * Turns the program's arguments into a CommandLine value and answers the requests that need no
 * running program. The way in is handle, which decodes argv and passes the list to parse. That
 * walks it once, looks each option up in the program's own table and then in Qt's, and stops at
 * the first mistake with its text in error. The help text is built from the same table that
 * parsing uses, so a new row shows up in both. The X11 checks prefer the parsed values and fall
 * back to the environment.
 */
#include "app/CommandLine.h"

#include "brand/AppInfo.h"

#include <cstdio>

#ifndef SORVEL_VERSION
// Used when the build defines no version; --version then prints "sorvel 0".
#define SORVEL_VERSION "0"
#endif

namespace {

struct Option {
    const char* name; // the long form, after "--"
    char shortName;   // the one-letter form after "-", or 0
    const char* help;
    // A plain function pointer, so a row's lambda can't capture anything: all it can change is the
    // line it is given.
    void (*apply)(CommandLine& line);
};

// --help wins over --version whatever their order, as it says more.
const Option options[] = {
    { "help", 'h', "이 도움말을 보여 주고 끝냅니다", [](CommandLine& line) { line.request = CommandLine::Request::help; } },
    { "version", 0, "버전을 보여 주고 끝냅니다",
      [](CommandLine& line) {
          if (line.request != CommandLine::Request::help)
              line.request = CommandLine::Request::version;
      } },
    // The desktop's own shortcut settings bind this where the program cannot take a global key.
    { "show-panel", 0, "실행 중인 소르벨의 기록 창을 열거나 닫습니다 (실행 중이 아니면 시작한 뒤 엽니다)",
      [](CommandLine& line) {
          // Applies only while nothing else was asked: --version with --show-panel ends as version
          // in either order.
          if (line.request == CommandLine::Request::run)
              line.request = CommandLine::Request::showPanel;
      } },
};

// Qt's own application options, with one dash or two; those marked take the next argument (or
// "=value") as their value.
struct QtOption {
    const char* name;
    // Without this the value in `-style fusion` would be read as an argument of its own and
    // refused, as it has no dash.
    bool takesValue;
};
const QtOption qtOptions[] = {
    { "platform", true }, { "platformpluginpath", true }, { "platformtheme", true }, { "plugin", true },
    { "qmljsdebugger", true }, { "qwindowgeometry", true }, { "qwindowicon", true }, { "qwindowtitle", true },
    { "display", true }, { "geometry", true }, { "session", true }, { "style", true }, { "stylesheet", true },
    { "name", true }, { "title", true }, { "reverse", false }, { "sync", false }, { "nograb", false },
    { "dograb", false }, { "widgetcount", false },
};

// A null shortName selects the search by name. Rows whose letter is 0 can't match by letter, since
// a null letter never reaches that comparison.
const Option* findOption(const QString& name, QChar shortName)
{
    for (const Option& option : options) {
        if (shortName.isNull() ? name == QLatin1String(option.name) : shortName == QLatin1Char(option.shortName))
            return &option;
    }
    return nullptr;
}

const QtOption* findQtOption(const QString& name)
{
    for (const QtOption& option : qtOptions) {
        if (name == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

void print(std::FILE* stream, const QString& text)
{
    // Converted first because fwrite counts bytes, not characters: a Hangul syllable takes three.
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, bytes.size(), stream);
    std::fflush(stream);
}

} // namespace

CommandLine CommandLine::parse(const QStringList& arguments)
{
    CommandLine line;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // `--` alone is too short to be long, so it counts as short with the body `-` and ends as
        // an unknown option. `-` alone is neither and ends as an unknown argument.
        const bool isLong = argument.startsWith(QLatin1String("--")) && argument.size() > 2;
        const bool isShort = !isLong && argument.startsWith(QLatin1Char('-')) && argument.size() > 1;
        if (!isLong && !isShort) {
            line.error = QStringLiteral("알 수 없는 인자입니다: %1").arg(argument);
            return line;
        }
        const QString body = argument.mid(isLong ? 2 : 1);
        const qsizetype equals = body.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? body : body.left(equals);
        // `-platform=` gives an empty string here, not none, so the next argument isn't taken as
        // its value.
        const std::optional<QString> attached = equals < 0 ? std::nullopt : std::optional(body.mid(equals + 1));

        // After one dash the whole body must be a single letter: `-h` is help, while `-help` finds
        // nothing here and goes on to Qt's table.
        const Option* option = isLong ? findOption(name, {}) : (body.size() == 1 ? findOption({}, body.at(0)) : nullptr);
        if (option) {
            if (attached) {
                line.error = QStringLiteral("%1 옵션은 값을 받지 않습니다").arg(argument);
                return line;
            }
            option->apply(line);
            continue;
        }
        if (const QtOption* qt = findQtOption(name)) {
            QString value = attached.value_or(QString());
            if (qt->takesValue && !attached) {
                if (i + 1 >= arguments.size()) {
                    line.error = QStringLiteral("%1 옵션에 값이 없습니다").arg(argument);
                    return line;
                }
                // Moves the loop past the value. It is taken even when it starts with a dash: in
                // `-title --help`, the second is the title.
                value = arguments.at(++i);
            }
            // Only these two values are kept, and the last one given wins; the other Qt options
            // are just recognised.
            if (name == QLatin1String("platform"))
                line.platformName = value;
            else if (name == QLatin1String("display"))
                line.displayName = value;
            continue;
        }
        line.error = QStringLiteral("알 수 없는 옵션입니다: %1").arg(argument);
        return line;
    }
    return line;
}

QString CommandLine::usage()
{
    const QString name = AppInfo::name();
    QString text = QStringLiteral("사용법: sorvel [옵션]\n복사한 것을 기록해 두는 클립보드 기록 프로그램 ") + name
        + QStringLiteral("을 시작합니다. ") + name
        + QStringLiteral("은 트레이에\n"
                         "머무르며, 기본 단축키 Shift+Super+V로 기록 창을 엽니다.\n"
                         "\n"
                         "옵션:\n");
    for (const Option& option : options) {
        // The four spaces are as wide as "-h, ", which keeps the long names in one column.
        QString names = option.shortName ? QStringLiteral("-%1, ").arg(QLatin1Char(option.shortName)) : QStringLiteral("    ");
        names += QStringLiteral("--") + QLatin1String(option.name);
        text += QStringLiteral("  %1  %2\n").arg(names, -20).arg(QString::fromUtf8(option.help));
    }
    text += QStringLiteral("\nQt의 표준 옵션(-platform, -display 등)도 받습니다.\n");
    return text;
}

bool CommandLine::startsOnX11() const
{
    // The option wins over the variable, and with neither set the answer is true.
    const QString platform = platformName.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM") : platformName;
    // "xcb:option=value" passes options to the plug-in.
    return platform.isEmpty() || platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("xcb:"));
}

QByteArray CommandLine::display() const
{
    return displayName.isEmpty() ? qgetenv("DISPLAY") : displayName.toLocal8Bit();
}

QString CommandLine::noDisplayText(const QByteArray& display)
{
    const QString which = display.isEmpty() ? QStringLiteral("DISPLAY가 설정되어 있지 않습니다")
                                            : QStringLiteral("DISPLAY=%1").arg(QString::fromLocal8Bit(display));
    return QStringLiteral("sorvel: X 디스플레이에 연결할 수 없습니다(%1). 데스크톱 세션 안에서 실행하거나, "
                          "DISPLAY를 그 세션의 디스플레이로 설정하고 실행하십시오(예: DISPLAY=:0 sorvel).\n")
        .arg(which);
}

QString CommandLine::versionText() { return QStringLiteral("sorvel %1\n").arg(QLatin1String(SORVEL_VERSION)); }

std::optional<int> CommandLine::handle(int argc, char** argv, CommandLine* parsed)
{
    QStringList arguments;
    // Starts at 1 to skip the program's name; with no arguments the list is empty and the request
    // stays run.
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine line = parse(arguments);
    // Checked before the request: `--help --foo` prints the error and returns 2, although help was
    // already set.
    if (!line.error.isEmpty()) {
        print(stderr, QStringLiteral("sorvel: %1\n\n").arg(line.error) + usage());
        return 2;
    }
    switch (line.request) {
    case Request::help:
        print(stdout, usage());
        return 0;
    case Request::version:
        print(stdout, versionText());
        return 0;
    case Request::run:
    case Request::showPanel:
        break;
    }
    // Written only when the program is to start; after a status of 0 or 2 the caller's object is
    // unchanged.
    if (parsed)
        *parsed = line;
    return std::nullopt;
}
