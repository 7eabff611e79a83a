#include "window_manager_round_trip.h"

#include "wait_until.h"
#include "x11_atom.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace yarnek::test {
namespace {

// The state the manager is asked to set and clear: only pagers read it, and
// the tests' desktop runs none.
constexpr const char* kHarmlessState = "_NET_WM_STATE_SKIP_PAGER";
constexpr uint32_t kRemoveState = 0;
constexpr uint32_t kAddState = 1;
constexpr uint32_t kFromAPager = 2;

xcb_client_message_event_t messageAbout(xcb_window_t window, xcb_atom_t type) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = type;
  return message;
}

struct WindowStates {
  xcb_connection_t* connection;
  xcb_window_t window;
  xcb_atom_t property;  // _NET_WM_STATE

  bool holds(xcb_atom_t state) const {
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 64);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    bool found = false;
    if (reply) {
      const auto* states = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
      const int count = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
      for (int i = 0; i < count && !found; ++i) found = states[i] == state;
    }
    std::free(reply);
    return found;
  }

  // Asked as a pager asks it: a message to the root window, which the
  // manager takes for itself.
  void request(xcb_window_t root, uint32_t action, xcb_atom_t state) const {
    xcb_client_message_event_t message = messageAbout(window, property);
    message.data.data32[0] = action;
    message.data.data32[1] = state;
    message.data.data32[3] = kFromAPager;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
  }

  // One round trip: the manager has set the state as asked.
  bool set(xcb_window_t root, xcb_atom_t state, bool on) const {
    request(root, on ? kAddState : kRemoveState, state);
    return waitUntil([&] { return holds(state) == on; });
  }
};

// Notes the marker message as the program reads its X events, in the order
// the server sent them, and keeps it from the program, which knows no such message.
class MarkerWatch : public QAbstractNativeEventFilter {
 public:
  explicit MarkerWatch(xcb_atom_t marker) : marker_(marker) {
    QCoreApplication::instance()->installNativeEventFilter(this);
  }
  ~MarkerWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
  MarkerWatch(const MarkerWatch&) = delete;
  MarkerWatch& operator=(const MarkerWatch&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    if (reinterpret_cast<const xcb_client_message_event_t*>(event)->type != marker_) return false;
    seen_ = true;
    return true;
  }
  bool seen() const { return seen_; }

 private:
  xcb_atom_t marker_;
  bool seen_ = false;
};

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window) {
  xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
  const xcb_window_t root = reply ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
  std::free(reply);
  return root;
}

}  // namespace

bool waitUntilTheWindowManagerHasCaughtUp(const QWidget* window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || QGuiApplication::platformName() != u"xcb" || !window->testAttribute(Qt::WA_WState_Created)) return false;
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window->winId());
  const WindowStates states{connection, id, atomNamed(connection, "_NET_WM_STATE")};
  const xcb_window_t root = rootOf(connection, id);
  const xcb_atom_t harmless = atomNamed(connection, kHarmlessState);
  const bool had = states.holds(harmless);
  if (!states.set(root, harmless, !had) || !states.set(root, harmless, had)) return false;

  // Sent with no event mask, it goes to the window's owner: this program.
  const xcb_client_message_event_t marker = messageAbout(id, atomNamed(connection, "_YARNEK_TEST_MARKER"));
  MarkerWatch watch(marker.type);
  xcb_send_event(connection, 0, id, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&marker));
  xcb_flush(connection);
  return waitUntil([&] { return watch.seen(); });
}

}  // namespace yarnek::test
