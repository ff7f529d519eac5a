// sorvel_perf_probe: timings of the running program as the X server sees them, for the
// performance table (bench/perf-table.sh). Needs DISPLAY; talks to the server directly so that
// polling costs well under a millisecond.
//
//   sorvel_perf_probe startup PROGRAM [ARG…]
//       starts PROGRAM and prints "startup_ms N pid P" once a window of class "sorvel" is mapped
//       inside trayer's panel (the tray icon); PROGRAM keeps running, and the probe ends when
//       it ends.
//   sorvel_perf_probe panel COUNT
//       COUNT times: presses Super+Shift+V through XTest, prints "panel_ms MAPPED FRAME" (the
//       panel window mapped, then its first painted frame: a light pixel where the window showed
//       the dark screen below it), then presses Escape and waits until the panel is gone.
//   sorvel_perf_probe tray
//       waits until the tray icon is mapped; answers 0 then, 1 after 30 s.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

xcb_connection_t* connection = nullptr;
xcb_screen_t* screen = nullptr;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string windowClass(xcb_window_t window)
{
    auto cookie = xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::string out;
    if (reply) {
        const char* value = static_cast<const char*>(xcb_get_property_value(reply));
        const int length = xcb_get_property_value_length(reply);
        // "instance\0class\0": the class follows the first terminator.
        const void* end = std::memchr(value, 0, size_t(length));
        if (end) {
            const char* klass = static_cast<const char*>(end) + 1;
            out.assign(klass, strnlen(klass, size_t(value + length - klass)));
        }
        std::free(reply);
    }
    return out;
}

bool isViewable(xcb_window_t window)
{
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

std::vector<xcb_window_t> children(xcb_window_t window)
{
    std::vector<xcb_window_t> out;
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (reply) {
        const xcb_window_t* list = xcb_query_tree_children(reply);
        out.assign(list, list + xcb_query_tree_children_length(reply));
        std::free(reply);
    }
    return out;
}

struct Size {
    int width { 0 };
    int height { 0 };
};

Size sizeOf(xcb_window_t window)
{
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    Size size;
    if (reply) {
        size = { reply->width, reply->height };
        std::free(reply);
    }
    return size;
}

// A mapped window of class sorvel below a window of class Trayer.
bool trayIconMapped(xcb_window_t window, bool insideTrayer)
{
    for (xcb_window_t child : children(window)) {
        const std::string klass = windowClass(child);
        if (insideTrayer && klass == "sorvel" && isViewable(child))
            return true;
        if (trayIconMapped(child, insideTrayer || klass == "Trayer" || klass == "trayer"))
            return true;
    }
    return false;
}

// The panel: the program's window of panel size (the tray icon is far smaller).
std::optional<xcb_window_t> findPanel(xcb_window_t window)
{
    for (xcb_window_t child : children(window)) {
        if (windowClass(child) == "sorvel") {
            const Size size = sizeOf(child);
            if (size.width > 200 && size.height > 200)
                return child;
        }
        if (auto found = findPanel(child))
            return found;
    }
    return std::nullopt;
}

// Whether the window shows a painted (light) pixel at its middle.
bool painted(xcb_window_t window)
{
    const Size size = sizeOf(window);
    if (size.width == 0)
        return false;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(size.width / 2), int16_t(size.height / 2), 1, 1, ~0u),
        nullptr);
    bool light = false;
    if (reply && xcb_get_image_data_length(reply) >= 3) {
        const uint8_t* pixel = xcb_get_image_data(reply);
        light = pixel[0] > 0x90 && pixel[1] > 0x90 && pixel[2] > 0x90;
    }
    std::free(reply);
    return light;
}

void sendKeys(const std::vector<xcb_keysym_t>& keysyms)
{
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    std::vector<xcb_keycode_t> codes;
    for (xcb_keysym_t keysym : keysyms) {
        xcb_keycode_t* found = xcb_key_symbols_get_keycode(symbols, keysym);
        if (found) {
            codes.push_back(found[0]);
            std::free(found);
        }
    }
    xcb_key_symbols_free(symbols);
    for (xcb_keycode_t code : codes)
        xcb_test_fake_input(connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        xcb_test_fake_input(connection, XCB_KEY_RELEASE, *it, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(connection);
}

template <typename Condition>
bool poll(Condition condition, double timeoutMs)
{
    const auto start = Clock::now();
    while (!condition()) {
        if (msSince(start) > timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

int startup(int argc, char** argv)
{
    const auto start = Clock::now();
    pid_t pid = 0;
    // The program's standard output goes with its errors, so that ours holds the figure alone.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "sorvel_perf_probe: cannot start %s: %s\n", argv[0], std::strerror(spawned));
        return 1;
    }
    (void)argc;
    const bool shown = poll([] { return trayIconMapped(screen->root, false); }, 30000);
    if (shown)
        std::printf("startup_ms %.1f pid %d\n", msSince(start), int(pid));
    else
        std::printf("startup_ms - pid %d\n", int(pid));
    std::fflush(stdout);
    // The program runs on until it is ended; its parent stays to reap it, so whoever started
    // the probe knows it has gone when the probe ends.
    int status = 0;
    waitpid(pid, &status, 0);
    return shown ? 0 : 1;
}

int panel(int count)
{
    for (int i = 0; i < count; ++i) {
        std::optional<xcb_window_t> window = findPanel(screen->root);
        if (window && isViewable(*window)) {
            std::fprintf(stderr, "sorvel_perf_probe: the panel is already open\n");
            return 1;
        }
        const auto start = Clock::now();
        sendKeys({ XK_Super_L, XK_Shift_L, XK_v });
        // The window may be created by this first opening.
        if (!poll([&] { window = findPanel(screen->root); return window && isViewable(*window); }, 10000)) {
            std::fprintf(stderr, "sorvel_perf_probe: the hot key did not open the panel\n");
            return 1;
        }
        const double mapped = msSince(start);
        if (!poll([&] { return painted(*window); }, 10000)) {
            std::fprintf(stderr, "sorvel_perf_probe: the panel was never painted\n");
            return 1;
        }
        std::printf("panel_ms %.1f %.1f\n", mapped, msSince(start));
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sendKeys({ XK_Escape });
        if (!poll([&] { return !isViewable(*window); }, 5000)) {
            std::fprintf(stderr, "sorvel_perf_probe: Escape did not close the panel\n");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: sorvel_perf_probe startup PROGRAM [ARG…] | panel COUNT | tray\n");
        return 2;
    }
    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "sorvel_perf_probe: no X display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&it);
    screen = it.data;

    const std::string command = argv[1];
    int status = 2;
    if (command == "startup" && argc >= 3)
        status = startup(argc - 2, argv + 2);
    else if (command == "panel" && argc == 3)
        status = panel(std::atoi(argv[2]));
    else if (command == "tray")
        status = poll([] { return trayIconMapped(screen->root, false); }, 30000) ? 0 : 1;
    else
        std::fprintf(stderr, "sorvel_perf_probe: unknown command\n");
    xcb_disconnect(connection);
    return status;
}
