/*
 * Builds the client's outgoing packets and finds the separators that divide any packet into
 * fields. Each builder passes its body fields to JoinFields, and WrapPacket puts the header and
 * kind code in front. A field's position carries its meaning, so the order of arguments in a
 * builder is part of the format.
 */
#include "protocol/packets.h"

#include <initializer_list>

namespace yarnek {
// An empty field still adds its separator, so the fields after it keep their positions.
QString JoinFields(std::initializer_list<QStringView> fields) {
  QString joined;
  for (QStringView field : fields) {
    joined += field;
    joined += FieldSeparator;
  }
  return joined;
}

qsizetype indexOfFieldSeparator(QStringView text, qsizetype from) {
  // Fields are mostly a few characters long, where a plain loop beats setting
  // up a vectorised search; long texts are handed to Qt's.
  constexpr qsizetype kPlainScan = 32;
  const char16_t first = FieldSeparator[0].unicode(), second = FieldSeparator[1].unicode();
  const char16_t* chars = text.utf16();
  const qsizetype size = text.size();
  // `at` points at the separator's second character, so it starts one past `from`: `at - 1` stays
  // in bounds and no match begins before `from`. In "30¥€" the match comes at 3 and 2 is returned.
  qsizetype at = qMax<qsizetype>(from, 0) + 1;
  for (const qsizetype plainEnd = qMin(size, at + kPlainScan); at < plainEnd; ++at) {
    if (chars[at] == second && chars[at - 1] == first) return at - 1;
  }
  for (; at < size; ++at) {
    at = text.indexOf(QChar(second), at);
    if (at < 0) return -1;
    // A euro sign without the yen sign before it is ordinary text; the search resumes just after
    // it.
    if (chars[at - 1] == first) return at - 1;
  }
  return -1;
}

QString WrapPacket(const QString& body, const QString& kindCode) {
  QString packet;
  packet.reserve(PacketHeader.size() + kindCode.size() + FieldSeparator.size() + body.size());
  packet += PacketHeader;
  packet += kindCode;
  packet += FieldSeparator;
  packet += body;
  return packet;
}

// Counting from 0, "A8" is field 2 and "03" field 4, which together form the key "A803".
QString MakeLoginPacket(const QString& nickname) {
  return WrapPacket(JoinFields({u"94", u"03", u"10&", nickname}), QStringLiteral("A8"));
}

QString MakeProbeReply() {
  return WrapPacket(JoinFields({u"01", u"95", u"17"}), QStringLiteral("L5"));
}

QString MakeCreateRoomPacket(const QString& room) {
  return WrapPacket(JoinFields({u"95", u"04", u"02", room}), QStringLiteral("N*"));
}

QString MakeJoinRoomPacket(const QString& room, const QString& nickname) {
  return WrapPacket(JoinFields({u"85", u"17", u"71", nickname, u"55", room}), QStringLiteral("G3"));
}

QString MakeRoomMessagePacket(const QString& nickname, const QString& text, const QString& room) {
  return WrapPacket(JoinFields({u"99", u"23", u"02", nickname, u"05", text, room}), QStringLiteral("K9"));
}

// Four fixed fields precede the nickname here, making it field 7 counting from 0; in the other
// builders that take one it is field 6.
QString MakeLeaveRoomPacket(const QString& nickname, const QString& room) {
  return WrapPacket(JoinFields({u"888", u"174", u"49", u"19", nickname, u"392", room}), QStringLiteral("*JN/E"));
}

QString MakePrivateMessagePacket(const QString& nickname, const QString& peer, const QString& text) {
  return WrapPacket(JoinFields({u"832", u"91", u"81", nickname, u"18", peer, text}), QStringLiteral("*\u00AE"));
}

QString MakeTypingPacket(const QString& nickname, const QString& peer) {
  return WrapPacket(JoinFields({u"983", u"48", u"63", nickname, peer}), QStringLiteral("m/\u00B0"));
}

}  // namespace yarnek
