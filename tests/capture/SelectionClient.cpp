// sorvel_selection_client: the clipboard as a careless or hostile client uses it, with raw X
// requests (Qt's clipboard would do the careful thing).
//
//   --ask TARGET [--stay]
//       asks the clipboard's owner for TARGET on a window of its own and walks away once the
//       owner answered: the answer (an incremental transfer included) is never read or deleted.
//       Prints "answered TYPE" (the answer's type, "none" when refused). With --stay it keeps
//       its window and connection until it is ended; without, it quits at once.
//   --offer-targets N --text TEXT
//       takes the clipboard and offers N targets: UTF8_STRING first, then N - 1 names drawn
//       from a set of half as many, so that the list names each of them twice (as an owner that
//       builds its list carelessly might). UTF8_STRING is answered with TEXT, the rest refused.
//       Prints "owned 1" once the clipboard is its own and "read TARGETS" each time the list was
//       asked for; stays until it loses the clipboard or is ended.
//   --incr-then-move N
//       takes the clipboard offering UTF8_STRING: N bytes of "x", always sent in pieces, one
//       transfer at a time and each to its end, as xclip does. Right after it began the first
//       transfer it takes the clipboard again for another window of its own (the same content):
//       the requestor sees the clipboard change hands while the answer is coming. Prints
//       "owned 1", "moved" and "sent N" after each whole transfer.
#include <xcb/xcb.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

xcb_atom_t intern(xcb_connection_t* c, const std::string& name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

std::string atomName(xcb_connection_t* c, xcb_atom_t atom)
{
    xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
    std::string name = reply ? std::string(xcb_get_atom_name_name(reply), size_t(xcb_get_atom_name_name_length(reply)))
                             : "none";
    std::free(reply);
    return name;
}

xcb_window_t makeWindow(xcb_connection_t* c, uint32_t eventMask)
{
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
    return window;
}

int ask(xcb_connection_t* c, const std::string& targetName, bool stay)
{
    const xcb_atom_t clipboard = intern(c, "CLIPBOARD");
    const xcb_atom_t target = intern(c, targetName);
    const xcb_atom_t property = intern(c, "SORVEL_WALKED_AWAY");
    const xcb_window_t window = makeWindow(c, XCB_EVENT_MASK_PROPERTY_CHANGE);
    xcb_convert_selection(c, window, clipboard, target, property, XCB_CURRENT_TIME);
    xcb_flush(c);
    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
            auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
            std::string type = "none";
            if (notify->property != XCB_NONE) {
                xcb_get_property_reply_t* reply = xcb_get_property_reply(
                    c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
                if (reply && reply->type)
                    type = atomName(c, reply->type);
                std::free(reply);
            }
            std::free(event);
            std::printf("answered %s\n", type.c_str());
            std::fflush(stdout);
            break;
        }
        std::free(event);
    }
    if (stay)
        while (xcb_generic_event_t* event = xcb_wait_for_event(c))
            std::free(event); // every piece the owner sends is left where it is
    return 0;
}

void notify(xcb_connection_t* c, const xcb_selection_request_event_t& request, xcb_atom_t property)
{
    xcb_selection_notify_event_t event {};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request.time;
    event.requestor = request.requestor;
    event.selection = request.selection;
    event.target = request.target;
    event.property = property;
    xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

int offerTargets(xcb_connection_t* c, int count, const std::string& text)
{
    xcb_get_maximum_request_length(c); // a long target list needs big requests
    const xcb_atom_t clipboard = intern(c, "CLIPBOARD");
    const xcb_atom_t targetsAtom = intern(c, "TARGETS");
    const xcb_atom_t utf8 = intern(c, "UTF8_STRING");
    const int distinct = std::max(1, count / 2);
    std::vector<xcb_intern_atom_cookie_t> cookies;
    cookies.reserve(size_t(distinct));
    for (int i = 0; i < distinct; ++i) {
        const std::string name = "x-sorvel-target-" + std::to_string(i);
        cookies.push_back(xcb_intern_atom(c, 0, uint16_t(name.size()), name.c_str()));
    }
    std::vector<xcb_atom_t> drawn;
    for (const xcb_intern_atom_cookie_t& cookie : cookies) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
        drawn.push_back(reply ? reply->atom : utf8);
        std::free(reply);
    }
    std::vector<xcb_atom_t> offered { utf8 };
    for (int i = 1; i < count; ++i)
        offered.push_back(drawn[size_t(i) % drawn.size()]);

    const xcb_window_t window = makeWindow(c, 0);
    xcb_set_selection_owner(c, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard),
                                                                           nullptr);
    const bool owned = owner && owner->owner == window;
    std::free(owner);
    if (!owned) {
        std::fprintf(stderr, "selection_client: could not take the clipboard\n");
        return 1;
    }
    std::printf("owned 1\n");
    std::fflush(stdout);

    while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            std::free(event);
            break;
        }
        if (type == XCB_SELECTION_REQUEST) {
            auto* request = reinterpret_cast<xcb_selection_request_event_t*>(event);
            xcb_atom_t answered = request->property ? request->property : request->target;
            if (request->target == targetsAtom) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, answered, XCB_ATOM_ATOM, 32,
                                    uint32_t(offered.size()), offered.data());
                std::printf("read TARGETS\n");
                std::fflush(stdout);
            } else if (request->target == utf8) {
                xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, answered, utf8, 8,
                                    uint32_t(text.size()), text.data());
            } else {
                answered = XCB_NONE;
            }
            notify(c, *request, answered);
        }
        std::free(event);
    }
    return 0;
}

int incrThenMove(xcb_connection_t* c, int size)
{
    const xcb_atom_t clipboard = intern(c, "CLIPBOARD");
    const xcb_atom_t targetsAtom = intern(c, "TARGETS");
    const xcb_atom_t utf8 = intern(c, "UTF8_STRING");
    const xcb_atom_t incr = intern(c, "INCR");
    const std::string content(size_t(size), 'x');
    constexpr size_t piece = 64 * 1024;
    const xcb_window_t first = makeWindow(c, 0);
    const xcb_window_t second = makeWindow(c, 0);
    xcb_set_selection_owner(c, first, clipboard, XCB_CURRENT_TIME);
    xcb_flush(c);
    std::printf("owned 1\n");
    std::fflush(stdout);
    bool moved = false;
    std::vector<xcb_selection_request_event_t> waiting;
    for (;;) {
        xcb_selection_request_event_t request {};
        if (!waiting.empty()) {
            request = waiting.front();
            waiting.erase(waiting.begin());
        } else {
            xcb_generic_event_t* event = xcb_wait_for_event(c);
            if (!event)
                return 0;
            const bool isRequest = (event->response_type & 0x7f) == XCB_SELECTION_REQUEST;
            if (isRequest)
                request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
            std::free(event);
            if (!isRequest)
                continue;
        }
        const xcb_atom_t property = request.property ? request.property : request.target;
        if (request.target == targetsAtom) {
            const xcb_atom_t offered[] = { targetsAtom, utf8 };
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2, offered);
            notify(c, request, property);
            continue;
        }
        if (request.target != utf8) {
            notify(c, request, XCB_NONE);
            continue;
        }
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c, request.requestor, XCB_CW_EVENT_MASK, &mask);
        const uint32_t announced = uint32_t(content.size());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, incr, 32, 1, &announced);
        notify(c, request, property);
        if (!moved) {
            moved = true;
            xcb_set_selection_owner(c, second, clipboard, XCB_CURRENT_TIME);
            xcb_flush(c);
            std::printf("moved\n");
            std::fflush(stdout);
        }
        // Every deletion of the property by the requestor asks for the next piece; the empty
        // one ends the transfer. Nothing else is served meanwhile.
        size_t offset = 0;
        bool ended = false;
        while (!ended) {
            xcb_generic_event_t* event = xcb_wait_for_event(c);
            if (!event)
                return 0;
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_SELECTION_REQUEST) {
                waiting.push_back(*reinterpret_cast<xcb_selection_request_event_t*>(event));
            } else if (type == XCB_PROPERTY_NOTIFY) {
                auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
                if (change->window == request.requestor && change->atom == property
                    && change->state == XCB_PROPERTY_DELETE) {
                    const size_t length = std::min(piece, content.size() - offset);
                    xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8, 8,
                                        uint32_t(length), content.data() + offset);
                    xcb_flush(c);
                    offset += length;
                    ended = length == 0;
                }
            }
            std::free(event);
        }
        std::printf("sent %zu\n", offset);
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGTERM, [](int) { std::_Exit(0); });
    std::string target, text;
    int count = 0, incrSize = 0;
    bool stay = false;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--ask" && hasValue)
            target = argv[++i];
        else if (option == "--stay")
            stay = true;
        else if (option == "--offer-targets" && hasValue)
            count = std::atoi(argv[++i]);
        else if (option == "--text" && hasValue)
            text = argv[++i];
        else if (option == "--incr-then-move" && hasValue)
            incrSize = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "selection_client: unknown option %s\n", option.c_str());
            return 2;
        }
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "selection_client: no display\n");
        return 2;
    }
    const int status = !target.empty() ? ask(c, target, stay)
        : count > 0                    ? offerTargets(c, count, text)
        : incrSize > 0                 ? incrThenMove(c, incrSize)
                                       : 2;
    xcb_disconnect(c);
    return status;
}
