// The user's keyboard in the tests' Wayland session: one virtual keyboard with a standard keymap,
// kept for the whole test (a keyboard made for each key loses keys, and its going closes the
// panel). Reads commands from standard input, one a line, and answers each with "ok" or "failed":
//   type TEXT       types the text (Hangul and other characters the "us" layout lacks too)
//   key NAME…       presses and releases each key named by its key symbol (Return, Escape …)
// Prints "ready" once the keyboard is there. The arguments, if any, are characters beyond the
// layout (Hangul) that the test will type: they get keys of their own in the keymap from the
// start, since a keymap sent again while typing takes the focus from an XWayland window.
#include "platform/desktop/wayland/WaylandKeyboard.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <xkbcommon/xkbcommon.h>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList extra = application.arguments().mid(1);
    std::unique_ptr<platform::WaylandKeyboard> keyboard = platform::WaylandKeyboard::connect(QStringLiteral("us"),
                                                                                             extra.join(QString()));
    if (!keyboard) {
        std::fputs("no virtual keyboard\n", stderr);
        return 1;
    }
    std::puts("ready");
    std::fflush(stdout);
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        QString line = QString::fromUtf8(buffer).chopped(QByteArray(buffer).endsWith('\n') ? 1 : 0);
        bool ok = false;
        if (line.startsWith(QLatin1String("type "))) {
            ok = keyboard->type(line.mid(5));
        } else if (line.startsWith(QLatin1String("key "))) {
            ok = true;
            for (const QString& name : line.mid(4).split(u' ', Qt::SkipEmptyParts)) {
                const xkb_keysym_t keysym = xkb_keysym_from_name(name.toUtf8().constData(), XKB_KEYSYM_NO_FLAGS);
                ok = keysym != XKB_KEY_NoSymbol && keyboard->key(keysym, platform::KeyAction::press)
                    && keyboard->key(keysym, platform::KeyAction::release) && ok;
                ::usleep(20000);
            }
        }
        std::puts(ok ? "ok" : "failed");
        std::fflush(stdout);
    }
    return 0;
}
