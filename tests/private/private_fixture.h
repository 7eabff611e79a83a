#pragma once
// A logged-in session on the recording fakes with a conversation table on top.

#include "login/session.h"
#include "private/conversation_table.h"
#include "protocol/ignoring_receiver.h"
#include "fake/fake_socket.h"
#include "fake/fake_toolkit.h"
#include "qt_printers.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

namespace yarnek::test {

// The fields of a packet, each followed by the separator, as the wire carries them.
inline QString packet(std::initializer_list<QStringView> fields) {
  QString out;
  for (QStringView field : fields) {
    out += field;
    out += u"\u00A5\u20AC";
  }
  return out;
}

inline QString privateMessagePacket(QStringView from, QStringView to, QStringView text) {
  return packet({u"CHT", u"30", u"*\u00AE", u"832", u"91", u"81", from, u"18", to, text});
}

inline QString typingPacket(QStringView from, QStringView to) {
  return packet({u"CHT", u"30", u"m/\u00B0", u"983", u"48", u"63", from, to});
}

class PrivateTest : public ::testing::Test {
 protected:
  PrivateTest() {
    toolkit.login().nick.type(QStringLiteral("me"));
    session.loginWindowEvents().loginClicked();
    socket.acceptConnect();
    socket.clearSent();
  }

  // The open conversation window titled `title`, or nullptr.
  fake::FakeMessageView* windowTitled(const QString& title) const {
    for (fake::FakeMessageView* view : toolkit.messageWindows()) {
      if (view->caption() == title) return view;
    }
    return nullptr;
  }

  fake::FakeToolkit toolkit;
  fake::FakeSocket socket{toolkit.log};
  IgnoringReceiver receiver;  // the tests call the conversation table's branches themselves
  Session session{toolkit, socket, QStringLiteral("127.0.0.1"), receiver};
  ConversationTable table{toolkit, session};
};

}  // namespace yarnek::test
