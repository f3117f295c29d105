/*
 * Asks the X11 window manager to activate a window of another process, found by its process id.
 * The window manager's stacking list on the root window gives the candidates, each window's own
 * property gives its process, and a client message to the root window carries the request. Every
 * lookup waits for the X server's reply. Without XCB in the build, or without an X11 connection,
 * the answer is false; true means only that the request was sent.
 */
#include "ui/shell/foreign_window.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#if defined(VALTROVE_WITH_XCB) && QT_CONFIG(xcb)
#include <xcb/xcb.h>
#define VALTROVE_HAVE_XCB 1
#endif

namespace valtrove {

#ifdef VALTROVE_HAVE_XCB

namespace {

// XCB hands over replies allocated with malloc, which the caller must release with free().
template <typename Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    // The 1 asks for an existing atom only: a name that nobody has registered gives XCB_ATOM_NONE
    // instead of a new atom.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name);
    const ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of a window's property, or nothing.
std::vector<uint32_t> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name, xcb_atom_t type)
{
    // The length counts 32-bit units, so at most 65536 values are read; the first 0 leaves the
    // property in place.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, name, type, 0, 1 << 16);
    const ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    // A property that is not set comes back with format 0 and ends here as an empty list.
    if (!reply || reply->format != 32 || reply->type != type)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes make three values.
    return std::vector<uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

}  // namespace

bool BringProcessWindowForward(qint64 pid)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || pid <= 0)
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t stacking = atom(connection, "_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t wmPid = atom(connection, "_NET_WM_PID");
    const xcb_atom_t active = atom(connection, "_NET_ACTIVE_WINDOW");
    if (stacking == XCB_ATOM_NONE || wmPid == XCB_ATOM_NONE || active == XCB_ATOM_NONE)
        return false;
    // Bottom to top: the last window of the process is the one it showed last.
    xcb_window_t found = XCB_WINDOW_NONE;
    // Later matches replace earlier ones: with owners 10, 20, 10 from the bottom up, process 10
    // gets the third window. A window without a process id is passed over.
    for (const uint32_t window : property(connection, root, stacking, XCB_ATOM_WINDOW)) {
        const std::vector<uint32_t> owner = property(connection, window, wmPid, XCB_ATOM_CARDINAL);
        if (!owner.empty() && qint64(owner.front()) == pid)
            found = window;
    }
    if (found == XCB_WINDOW_NONE)
        return false;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    // This names the window to activate, although the event itself is sent to the root window,
    // where the window manager listens.
    message.window = found;
    message.type = active;
    message.data.data32[0] = 2;  // from a pager or task bar: the user asked for it
    message.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // No reply is awaited here, so without the flush the request could stay in the output buffer.
    xcb_flush(connection);
    return true;
}

#else

bool BringProcessWindowForward(qint64) { return false; }

#endif

}  // namespace valtrove
