// sorvel_perf_probe: timings of the running program as the X server sees them, for the
// performance table (bench/perf-table.sh). Needs DISPLAY; talks to the server directly so that
// polling costs well under a millisecond.
//
//   sorvel_perf_probe startup PROGRAM [ARG…]
//       starts PROGRAM and prints "startup_ms N pid P" once a window of class "sorvel" is mapped
//       inside trayer's panel and painted there (the tray icon shows); PROGRAM keeps running, and the probe ends when
//       it ends.
//   sorvel_perf_probe panel COUNT
//       COUNT times: presses Super+Shift+V through XTest, prints "panel_ms MAPPED FRAME" (the
//       panel window mapped, then its first painted frame: a light pixel where the window showed
//       the dark screen below it), then presses Escape and waits until the panel is gone.
//   sorvel_perf_probe tray
//       waits until the tray icon is mapped; answers 0 then, 1 after 30 s.
//   sorvel_perf_probe memory PID…
//       prints "memory RSS PSS DISTINCT ANON" in KiB over the processes together: resident and
//       proportional set sizes and anonymous memory summed from smaps_rollup, DISTINCT the
//       resident physical pages counted once however many of the processes map them (needs
//       root for the page-frame numbers; "-" otherwise).
//   sorvel_perf_probe copy TEXT
//       takes the CLIPBOARD with TEXT and prints "copy_ms N": the time until another client
//       has read TEXT from it (the program under test recording the copy).
//   sorvel_perf_probe query TEXT
//       opens the panel, types TEXT and prints "query_ms N": from the last key until the
//       panel's image last changed, once it has stayed the same for half a second (a blinking
//       text cursor does not count as a change).
// Before the command, "--class NAME" names the window class of the program under test (the
// tray icon and the panel); it is "sorvel" unless given.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

xcb_connection_t* connection = nullptr;
xcb_screen_t* screen = nullptr;
std::string programClass = "sorvel";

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

// A mapped window of the program's class below a window of class Trayer: the tray icon.
std::optional<xcb_window_t> trayIcon(xcb_window_t window, bool insideTrayer = false)
{
    for (xcb_window_t child : children(window)) {
        const std::string klass = windowClass(child);
        if (insideTrayer && klass == programClass && isViewable(child))
            return child;
        if (auto found = trayIcon(child, insideTrayer || klass == "Trayer" || klass == "trayer"))
            return found;
    }
    return std::nullopt;
}

bool trayIconMapped(xcb_window_t root)
{
    return trayIcon(root).has_value();
}

// The panel: the program's window of panel size (the tray icon is far smaller).
std::optional<xcb_window_t> findPanel(xcb_window_t window)
{
    for (xcb_window_t child : children(window)) {
        if (windowClass(child) == programClass) {
            const Size size = sizeOf(child);
            if (size.width > 200 && size.height > 200)
                return child;
        }
        if (auto found = findPanel(child))
            return found;
    }
    return std::nullopt;
}

// Whether the window shows its painted (light) content: most of a 5×5 grid of pixels over its
// middle is light where the window showed the dark screen below it. A grid rather than one
// pixel, so that a line of text across the middle does not hide a painted window.
bool painted(xcb_window_t window)
{
    const Size size = sizeOf(window);
    if (size.width < 10 || size.height < 10)
        return false;
    int light = 0;
    for (int row = 1; row <= 5; ++row) {
        for (int column = 1; column <= 5; ++column) {
            xcb_get_image_reply_t* reply = xcb_get_image_reply(
                connection,
                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, int16_t(size.width * column / 6),
                              int16_t(size.height * row / 6), 1, 1, ~0u),
                nullptr);
            if (reply && xcb_get_image_data_length(reply) >= 3) {
                const uint8_t* pixel = xcb_get_image_data(reply);
                if (pixel[0] > 0x90 && pixel[1] > 0x90 && pixel[2] > 0x90)
                    ++light;
            }
            std::free(reply);
        }
    }
    return light > 12;
}

// The window's whole image, 32 bits a pixel.
std::vector<uint32_t> windowImage(xcb_window_t window)
{
    std::vector<uint32_t> pixels;
    const Size size = sizeOf(window);
    if (size.width == 0)
        return pixels;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, uint16_t(size.width), uint16_t(size.height), ~0u),
        nullptr);
    if (!reply)
        return pixels;
    const int length = xcb_get_image_data_length(reply);
    pixels.resize(size_t(length) / 4);
    std::memcpy(pixels.data(), xcb_get_image_data(reply), pixels.size() * 4);
    std::free(reply);
    return pixels;
}

// Whether the tray icon shows its mark: until it paints, the window shows the tray's plain
// background, one colour throughout.
bool iconPainted(xcb_window_t window)
{
    const std::vector<uint32_t> pixels = windowImage(window);
    if (pixels.empty())
        return false;
    const uint32_t background = pixels.front() & 0xffffff;
    return std::any_of(pixels.begin(), pixels.end(), [&](uint32_t pixel) { return (pixel & 0xffffff) != background; });
}

// Whether two images differ by more than a blinking text cursor does.
bool changed(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after)
{
    if (before.size() != after.size())
        return true;
    size_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i)
        differing += before[i] != after[i];
    return differing > 64;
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
    // Shown: mapped into the tray and painted there.
    std::optional<xcb_window_t> icon;
    const bool shown = poll([&] { return (icon = trayIcon(screen->root)) && iconPainted(*icon); }, 30000);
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

// Presses the hot key and waits until the panel is mapped and painted; prints
// "panel_ms MAPPED FRAME". Leaves it open.
bool openPanel(std::optional<xcb_window_t>& window)
{
    window = findPanel(screen->root);
    if (window && isViewable(*window)) {
        std::fprintf(stderr, "sorvel_perf_probe: the panel is already open\n");
        return false;
    }
    const auto start = Clock::now();
    sendKeys({ XK_Super_L, XK_Shift_L, XK_v });
    // The window may be created by this first opening.
    if (!poll([&] { window = findPanel(screen->root); return window && isViewable(*window); }, 10000)) {
        std::fprintf(stderr, "sorvel_perf_probe: the hot key did not open the panel\n");
        return false;
    }
    const double mapped = msSince(start);
    if (!poll([&] { return painted(*window); }, 10000)) {
        std::fprintf(stderr, "sorvel_perf_probe: the panel was never painted\n");
        return false;
    }
    std::printf("panel_ms %.1f %.1f\n", mapped, msSince(start));
    std::fflush(stdout);
    return true;
}

// Escape closes the panel; a window that keeps itself open on Escape (a filter to clear first,
// say) gets a second Escape and then the hot key, which toggles it.
bool closePanel(xcb_window_t window)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt < 2)
            sendKeys({ XK_Escape });
        else
            sendKeys({ XK_Super_L, XK_Shift_L, XK_v });
        if (poll([&] { return !isViewable(window); }, attempt < 2 ? 1500 : 5000))
            return true;
    }
    std::fprintf(stderr, "sorvel_perf_probe: the panel did not close\n");
    return false;
}

int panel(int count)
{
    for (int i = 0; i < count; ++i) {
        std::optional<xcb_window_t> window;
        if (!openPanel(window))
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (!closePanel(*window))
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return 0;
}

struct Memory {
    long rss { 0 };
    long pss { 0 };
    long anonymous { 0 };
    long distinct { -1 };
};

long rollupField(const std::string& text, const char* name)
{
    const size_t at = text.find(std::string("\n") + name + ":");
    return at == std::string::npos ? 0 : std::atol(text.c_str() + at + std::strlen(name) + 2);
}

std::string readAll(const std::string& path)
{
    std::string out;
    if (FILE* file = std::fopen(path.c_str(), "re")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            out.append(buffer, n);
        std::fclose(file);
    }
    return out;
}

// Adds the page-frame numbers of the process's resident pages to frames; false when the kernel
// hides them (not root).
bool residentFrames(int pid, std::unordered_set<uint64_t>& frames)
{
    const std::string maps = readAll("/proc/" + std::to_string(pid) + "/maps");
    const int pagemap = ::open(("/proc/" + std::to_string(pid) + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
    if (pagemap < 0)
        return false;
    const long pageSize = sysconf(_SC_PAGESIZE);
    bool visible = false;
    std::vector<uint64_t> entries;
    size_t lineStart = 0;
    while (lineStart < maps.size()) {
        const size_t lineEnd = maps.find('\n', lineStart);
        const std::string line = maps.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd == std::string::npos ? maps.size() : lineEnd + 1;
        unsigned long begin = 0, end = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &begin, &end) != 2 || line.find("[vsyscall]") != std::string::npos)
            continue;
        const size_t pages = (end - begin) / size_t(pageSize);
        entries.resize(pages);
        const ssize_t got = ::pread(pagemap, entries.data(), pages * 8, off_t(begin / size_t(pageSize) * 8));
        for (ssize_t i = 0; i < got / 8; ++i) {
            const uint64_t entry = entries[size_t(i)];
            if (!(entry >> 63)) // not present
                continue;
            const uint64_t frame = entry & ((1ull << 55) - 1);
            if (frame) {
                visible = true;
                frames.insert(frame);
            }
        }
    }
    ::close(pagemap);
    return visible;
}

int memory(int argc, char** argv)
{
    Memory total;
    std::unordered_set<uint64_t> frames;
    bool distinct = true;
    for (int i = 0; i < argc; ++i) {
        const int pid = std::atoi(argv[i]);
        const std::string rollup = "\n" + readAll("/proc/" + std::to_string(pid) + "/smaps_rollup");
        total.rss += rollupField(rollup, "Rss");
        total.pss += rollupField(rollup, "Pss");
        total.anonymous += rollupField(rollup, "Anonymous");
        distinct = residentFrames(pid, frames) && distinct;
    }
    if (distinct)
        total.distinct = long(frames.size()) * sysconf(_SC_PAGESIZE) / 1024;
    std::printf("memory %ld %ld %s %ld\n", total.rss, total.pss,
                total.distinct < 0 ? "-" : std::to_string(total.distinct).c_str(), total.anonymous);
    return 0;
}

xcb_atom_t atom(const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t out = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return out;
}

int copy(const std::string& text)
{
    const xcb_window_t owner = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, owner, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = atom("CLIPBOARD");
    const xcb_atom_t targets = atom("TARGETS");
    const xcb_atom_t timestamp = atom("TIMESTAMP");
    const xcb_atom_t utf8 = atom("UTF8_STRING");
    const std::vector<xcb_atom_t> texts { utf8, atom("text/plain;charset=utf-8"), atom("text/plain"), XCB_ATOM_STRING, atom("TEXT") };
    std::vector<xcb_atom_t> offered { targets, timestamp };
    offered.insert(offered.end(), texts.begin(), texts.end());

    // A zero-length append gives a PropertyNotify that carries the server time to own with.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, owner, XCB_CW_EVENT_MASK, &mask);
    xcb_change_property(connection, XCB_PROP_MODE_APPEND, owner, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, "");
    xcb_flush(connection);
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) {
        const bool property = (event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY;
        if (property)
            time = reinterpret_cast<xcb_property_notify_event_t*>(event)->time;
        std::free(event);
        if (property)
            break;
    }
    const auto start = Clock::now();
    xcb_set_selection_owner(connection, owner, clipboard, time);
    xcb_flush(connection);
    std::optional<double> readMs;
    // Serves requests until the text was read, and a second more for readers of other types.
    while (!readMs || msSince(start) < *readMs + 1000) {
        if (msSince(start) > 10000)
            break;
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (!event) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST) {
            auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
            const xcb_atom_t property = request->property ? request->property : request->target;
            xcb_selection_notify_event_t notify {};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = property;
            bool isText = false;
            if (request->target == targets)
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                                    uint32_t(offered.size()), offered.data());
            else if (request->target == timestamp)
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_INTEGER, 32, 1, &time);
            else if (std::find(texts.begin(), texts.end(), request->target) != texts.end()) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, property, request->target, 8,
                                    uint32_t(text.size()), text.data());
                isText = true;
            } else
                notify.property = XCB_ATOM_NONE;
            xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
            xcb_flush(connection);
            if (isText && !readMs)
                readMs = msSince(start);
        }
        std::free(event);
    }
    if (!readMs) {
        std::printf("copy_ms -\n");
        return 1;
    }
    std::printf("copy_ms %.1f\n", *readMs);
    return 0;
}

int query(const std::string& text)
{
    std::optional<xcb_window_t> window;
    if (!openPanel(window))
        return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<uint32_t> last = windowImage(*window);
    // Keys 40 ms apart; the clock starts at the last key, so whatever settles sooner than a
    // keystroke's gap is still counted in full.
    auto typed = Clock::now();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
        typed = Clock::now();
        sendKeys({ xcb_keysym_t(static_cast<unsigned char>(text[i])) });
    }
    double changedMs = 0;
    auto stableSince = Clock::now();
    while (msSince(stableSince) < 500 && msSince(typed) < 10000) {
        std::vector<uint32_t> now = windowImage(*window);
        if (changed(last, now)) {
            last = std::move(now);
            changedMs = msSince(typed);
            stableSince = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::printf("query_ms %.1f\n", changedMs);
    std::fflush(stdout);
    return closePanel(*window) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: sorvel_perf_probe [--class NAME] startup PROGRAM [ARG…] | panel COUNT | tray | memory PID… | copy TEXT | query TEXT\n");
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

    if (argc >= 4 && std::string(argv[1]) == "--class") {
        programClass = argv[2];
        argc -= 2;
        argv += 2;
    }
    const std::string command = argv[1];
    int status = 2;
    if (command == "startup" && argc >= 3)
        status = startup(argc - 2, argv + 2);
    else if (command == "panel" && argc == 3)
        status = panel(std::atoi(argv[2]));
    else if (command == "tray")
        status = poll([] { return trayIconMapped(screen->root); }, 30000) ? 0 : 1;
    else if (command == "memory" && argc >= 3)
        status = memory(argc - 2, argv + 2);
    else if (command == "copy" && argc == 3)
        status = copy(argv[2]);
    else if (command == "query" && argc == 3)
        status = query(argv[2]);
    else
        std::fprintf(stderr, "sorvel_perf_probe: unknown command\n");
    xcb_disconnect(connection);
    return status;
}
