// A room message is never sent with the separator in it, goes out with "?" for
// characters Windows-1252 lacks, and is never shown as sent when it was not.

#include "chat/notices.h"
#include "client_fixture.h"

namespace yarnek::test {
namespace {

using MendedFaults = ClientTest;

const QString kSep = FieldSeparator.toString();

TEST_F(MendedFaults, WhatTheTranscriptSaysAfterSending) {
  const struct {
    const char* name;
    QString typed;
    bool connected;
    QStringList sent;      // message texts that went out
    QString written;       // appended to the transcript
    QString composeAfter;
  } cases[] = {
      {"plain", "hi", true, {"hi"}, "me: hi\r\n", ""},
      {"no Windows-1252 byte", QString::fromUtf8("Łódź €5"), true, {QString::fromUtf8("?ód? €5")},
       QString::fromUtf8("me: ?ód? €5\r\n"), ""},
      {"separator", "a" + kSep + "b", true, {}, notices::MessageHoldsSeparator + "\r\n", "a" + kSep + "b"},
      {"not connected", "hi", false, {}, "me: hi\r\n" + notices::MessageNotSent + "\r\n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoggedInClient fresh;
    fresh.join("Lobby");
    if (!c.connected) fresh.socket.failConnect();  // a socket that is not connected, no connection lost
    fresh.socket.clearSent();
    const QString before = fresh.transcript();
    fresh.typeAndPressEnter(c.typed);

    QStringList expectedPackets;
    for (const QString& text : c.sent) expectedPackets << MakeRoomMessagePacket("me", text, "Lobby");
    EXPECT_EQ(fresh.socket.sent(), expectedPackets);
    EXPECT_EQ(fresh.transcript().sliced(before.size()), c.written);
    EXPECT_EQ(fresh.chat().compose.text(), c.composeAfter);
  }
}

TEST_F(MendedFaults, TheTranscriptSaysWhenTheConnectionIsLostInARoom) {
  socket.dropConnection();
  EXPECT_TRUE(toolkit.chat() == nullptr || !transcript().contains(notices::ConnectionLost))
      << "not in a room: nothing to say it in";

  toolkit.sinks().login->loginClicked();
  socket.acceptConnect();
  join("Lobby");
  socket.dropConnection();
  EXPECT_TRUE(transcript().endsWith(notices::ConnectionLostReconnecting + "\r\n"));
  EXPECT_EQ(toolkit.login().status.panelText(1), "Connection Error");
}

}  // namespace
}  // namespace yarnek::test
