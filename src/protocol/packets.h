#pragma once
// The packet format and the builders of every packet the client sends.
// A packet is text fields joined by the separator "¥€": "CHT", "30", the kind
// code, then the body, which always ends with a separator. Nothing is escaped:
// builders use their arguments exactly as passed; refusing text that holds the
// separator is the callers' job (see containsFieldSeparator).

#include <QString>
#include <QStringView>

#include <initializer_list>

namespace yarnek {

// U+00A5 U+20AC, the bytes A5 80 on the wire.
inline constexpr QStringView FieldSeparator = u"\u00A5\u20AC";
// How every packet begins; the framer also uses it to find where one starts.
inline constexpr QStringView PacketHeader = u"CHT\u00A5\u20AC30\u00A5\u20AC";

QString WrapPacket(const QString& body, const QString& kindCode);
// The given texts, each followed by the separator: a packet body, or any run of fields.
QString JoinFields(std::initializer_list<QStringView> fields);

QString MakeLoginPacket(const QString& nickname);
QString MakeProbeReply();
QString MakeCreateRoomPacket(const QString& room);
QString MakeJoinRoomPacket(const QString& room, const QString& nickname);
QString MakeRoomMessagePacket(const QString& nickname, const QString& text, const QString& room);
QString MakeLeaveRoomPacket(const QString& nickname, const QString& room);
QString MakePrivateMessagePacket(const QString& nickname, const QString& peer, const QString& text);
QString MakeTypingPacket(const QString& nickname, const QString& peer);

// Where the next separator starts at or after `from`, or -1. Every packet is
// split with this, so it is kept fast: it looks for the rarer euro sign with
// Qt's vectorised character search.
qsizetype indexOfFieldSeparator(QStringView text, qsizetype from = 0);

inline bool containsFieldSeparator(QStringView text) { return indexOfFieldSeparator(text) >= 0; }

}  // namespace yarnek
