#pragma once
// An X atom by its name, asked of the X server on the connection Qt's xcb
// platform holds; XCB_ATOM_NONE when there is no answer.

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace yarnek::test {

inline xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
  const xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

}  // namespace yarnek::test
