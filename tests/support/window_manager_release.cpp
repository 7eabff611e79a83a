#include "window_manager_release.h"

#include "wait_until.h"
#include "x11_atom.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace yarnek::test {
namespace {

// Normal (1) or iconic (3) while the manager holds the window; gone or
// withdrawn (0) once it has let go.
bool managed(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t wmState) {
  const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, wmState, wmState, 0, 2);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
  bool held = false;
  if (reply && xcb_get_property_value_length(reply) >= 4) {
    held = *static_cast<const uint32_t*>(xcb_get_property_value(reply)) != 0;
  }
  std::free(reply);
  return held;
}

}  // namespace

bool waitUntilTheWindowManagerLetsGo(const QWidget* window) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11 || QGuiApplication::platformName() != u"xcb" || !window->testAttribute(Qt::WA_WState_Created)) return true;
  xcb_connection_t* connection = x11->connection();
  const xcb_atom_t wmState = atomNamed(connection, "WM_STATE");
  const auto id = static_cast<xcb_window_t>(window->winId());
  return waitUntil([&] { return !managed(connection, id, wmState); });
}

}  // namespace yarnek::test
