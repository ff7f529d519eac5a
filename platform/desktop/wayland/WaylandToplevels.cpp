/*
 * Keeps a live list of a compositor's windows and answers which one is active, or asks for one to
 * be activated. Events reach the static listener callbacks while Connection::pump() dispatches
 * them; they gather in a Handle's pending fields and take effect together at "done". Both the
 * socket notifier and the public calls run pump(), so an answer reflects what has already arrived
 * without waiting for more. Once the connection breaks, pump() does nothing and the list stays as
 * last known.
 */
#include "WaylandToplevels.h"

#include "WaylandClient.h"

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <poll.h>

namespace platform {

namespace {

// Version 3 adds the parent event, which is not needed; nothing newer exists.
constexpr uint32_t highestVersion = 3;

// One window, in two layers: the callbacks write the pending fields, and handleDone copies them to
// the fields that activeToplevel() reads.
struct Handle {
    zwlr_foreign_toplevel_handle_v1* proxy { nullptr };
    quint32 id { 0 };
    // As of the last "done".
    QString appId;
    QString title;
    bool activated { false };
    quint64 activatedTurn { 0 };
    // What came since.
    QString pendingAppId;
    QString pendingTitle;
    bool pendingActivated { false };
    bool described { false };
};

} // namespace

struct WaylandToplevels::Connection final : WaylandClient {
    zwlr_foreign_toplevel_manager_v1* manager { nullptr };
    std::vector<std::unique_ptr<Handle>> handles;
    // Ids are not given back when a window closes, so a caller holding the id of a closed window
    // finds no match in activate() rather than a newer window.
    quint32 nextId { 1 };
    // Moves each time a window becomes the active one: with more than one seat several may say
    // they are active, and the latest counts.
    quint64 turn { 0 };
    bool broken { false };

    // Runs before the base class destructor, because proxies have to be destroyed while their
    // display still exists.
    ~Connection()
    {
        for (const std::unique_ptr<Handle>& handle : handles)
            zwlr_foreign_toplevel_handle_v1_destroy(handle->proxy);
        if (manager)
            zwlr_foreign_toplevel_manager_v1_destroy(manager);
    }

    // Reads and handles what the compositor has sent, without waiting for more.
    void pump()
    {
        if (broken)
            return;
        // wl_display_prepare_read fails while events are still queued, so these are dispatched
        // first, until the queue is empty.
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        wl_display_flush(display);
        // A timeout of 0 makes poll return at once. A hang-up or error also leads to the read,
        // which lets libwayland record the failure that checkBroken() looks for.
        pollfd fd { wl_display_get_fd(display), POLLIN, 0 };
        if (::poll(&fd, 1, 0) > 0 && (fd.revents & (POLLIN | POLLHUP | POLLERR)))
            wl_display_read_events(display);
        else
            wl_display_cancel_read(display);
        // Reading only queues the events; the listeners run here.
        wl_display_dispatch_pending(display);
        checkBroken();
    }

    // broken is set once and not cleared, so the warning is logged a single time.
    void checkBroken()
    {
        if (!broken && wl_display_get_error(display) != 0) {
            broken = true;
            qWarning("wayland windows: the compositor connection broke (%s)", strerror(wl_display_get_error(display)));
        }
    }

    Handle* find(zwlr_foreign_toplevel_handle_v1* proxy)
    {
        for (const std::unique_ptr<Handle>& handle : handles)
            if (handle->proxy == proxy)
                return handle.get();
        return nullptr;
    }

    void bindGlobal(uint32_t name, const char* interface, uint32_t version) override
    {
        if (!std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) && !manager) {
            // Binding above the version the compositor offers is a protocol error, hence the
            // smaller of the two: an offer of 2 binds 2, an offer of 4 binds 3.
            manager = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
                registry, name, &zwlr_foreign_toplevel_manager_v1_interface, std::min(version, highestVersion)));
            zwlr_foreign_toplevel_manager_v1_add_listener(manager, &managerListener, this);
        }
    }

    static void managerToplevel(void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* proxy)
    {
        auto* self = static_cast<Connection*>(data);
        auto handle = std::make_unique<Handle>();
        handle->proxy = proxy;
        handle->id = self->nextId++;
        // The listener gets the Connection, not the Handle, so each callback looks its window up
        // by proxy and ignores one that is no longer listed.
        zwlr_foreign_toplevel_handle_v1_add_listener(proxy, &handleListener, self);
        self->handles.push_back(std::move(handle));
    }
    static void managerFinished(void* data, zwlr_foreign_toplevel_manager_v1*)
    {
        // The compositor stops the list (it is going away): what is known stays until then.
        auto* self = static_cast<Connection*>(data);
        zwlr_foreign_toplevel_manager_v1_destroy(self->manager);
        // Null keeps the destructor from destroying the manager a second time.
        self->manager = nullptr;
    }
    static constexpr zwlr_foreign_toplevel_manager_v1_listener managerListener { managerToplevel, managerFinished };

    static void handleTitle(void* data, zwlr_foreign_toplevel_handle_v1* proxy, const char* title)
    {
        if (Handle* handle = static_cast<Connection*>(data)->find(proxy))
            handle->pendingTitle = QString::fromUtf8(title);
    }
    static void handleAppId(void* data, zwlr_foreign_toplevel_handle_v1* proxy, const char* appId)
    {
        if (Handle* handle = static_cast<Connection*>(data)->find(proxy))
            handle->pendingAppId = QString::fromUtf8(appId);
    }
    static void handleOutput(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) { }
    static void handleState(void* data, zwlr_foreign_toplevel_handle_v1* proxy, wl_array* state)
    {
        Handle* handle = static_cast<Connection*>(data)->find(proxy);
        if (!handle)
            return;
        // Each state event carries the full set of states, so a window missing "activated" from it
        // has lost it. The size is in bytes: 8 means two values.
        handle->pendingActivated = false;
        const auto* values = static_cast<const uint32_t*>(state->data);
        for (size_t i = 0; i < state->size / sizeof(uint32_t); ++i)
            if (values[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED)
                handle->pendingActivated = true;
    }
    static void handleDone(void* data, zwlr_foreign_toplevel_handle_v1* proxy)
    {
        auto* self = static_cast<Connection*>(data);
        Handle* handle = self->find(proxy);
        if (!handle)
            return;
        // Copied, not moved: a later "done" may follow a change of title alone, and the pending
        // app id must still be there for it.
        handle->appId = handle->pendingAppId;
        handle->title = handle->pendingTitle;
        // Compared before activated is overwritten, so only a change to active takes a turn. If A
        // takes turn 1 and B turn 2, a new title for A, still active, leaves it at 1.
        if (handle->pendingActivated && !handle->activated)
            handle->activatedTurn = ++self->turn;
        handle->activated = handle->pendingActivated;
        handle->described = true;
    }
    static void handleClosed(void* data, zwlr_foreign_toplevel_handle_v1* proxy)
    {
        auto* self = static_cast<Connection*>(data);
        const auto it = std::find_if(self->handles.begin(), self->handles.end(),
                                     [proxy](const std::unique_ptr<Handle>& handle) { return handle->proxy == proxy; });
        if (it == self->handles.end())
            return;
        zwlr_foreign_toplevel_handle_v1_destroy(proxy);
        self->handles.erase(it);
    }
    static void handleParent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) { }
    // The entries follow the protocol's event order; handleOutput stands twice, for entering and
    // leaving an output. Events of no interest still need a function, since libwayland aborts on a
    // null one.
    static constexpr zwlr_foreign_toplevel_handle_v1_listener handleListener {
        handleTitle, handleAppId, handleOutput, handleOutput, handleState, handleDone, handleClosed, handleParent,
    };
};

std::unique_ptr<WaylandToplevels> WaylandToplevels::connect()
{
    auto connection = std::make_unique<Connection>();
    if (!connection->connectToCompositor())
        return nullptr;
    if (!connection->manager) {
        qInfo("wayland windows: the compositor keeps no list of windows; the front application is not known");
        return nullptr;
    }
    // The windows open now, each with its first description.
    if (wl_display_roundtrip(connection->display) < 0)
        return nullptr;
    qInfo("wayland windows: the front application comes from the compositor's list of windows");
    // The constructor is private, out of reach of std::make_unique.
    return std::unique_ptr<WaylandToplevels>(new WaylandToplevels(std::move(connection)));
}

// m_connection is declared before m_notifier, so it exists when the descriptor is taken from it,
// and the notifier is destroyed first.
WaylandToplevels::WaylandToplevels(std::unique_ptr<Connection> connection)
    : m_connection(std::move(connection))
    , m_notifier(std::make_unique<QSocketNotifier>(wl_display_get_fd(m_connection->display), QSocketNotifier::Read))
{
    // The list is kept current between questions, so that the compositor's messages do not
    // pile up in the socket while nobody asks.
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] {
        m_connection->pump();
        // A closed socket stays readable, and the notifier would otherwise fire on every turn of
        // the loop.
        if (m_connection->broken)
            m_notifier->setEnabled(false);
    });
}

// Defined here, where Connection and QSocketNotifier are complete types, as unique_ptr needs to
// delete them.
WaylandToplevels::~WaylandToplevels() = default;

std::optional<ToplevelList::Toplevel> WaylandToplevels::activeToplevel()
{
    m_connection->pump();
    const Handle* active = nullptr;
    // Of several active windows the highest turn wins: with turns 4 and 7, the window with 7.
    for (const std::unique_ptr<Handle>& handle : m_connection->handles)
        if (handle->described && handle->activated && (!active || handle->activatedTurn > active->activatedTurn))
            active = handle.get();
    if (!active)
        return std::nullopt;
    return Toplevel { active->id, active->appId, active->title };
}

// True means the request was sent, not that the compositor has brought the window forward.
bool WaylandToplevels::activate(quint32 id)
{
    m_connection->pump();
    if (m_connection->broken || !m_connection->seat)
        return false;
    for (const std::unique_ptr<Handle>& handle : m_connection->handles)
        if (handle->id == id) {
            zwlr_foreign_toplevel_handle_v1_activate(handle->proxy, m_connection->seat);
            // Without the flush the request could sit in the client's buffer until the next
            // pump().
            wl_display_flush(m_connection->display);
            return true;
        }
    return false;
}

} // namespace platform
