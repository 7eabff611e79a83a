#pragma once
// A packet split at its separators into views of its fields, without
// allocating. No kind has more than ten separators, so the first eleven
// fields are kept and the count says whether there are more.

#include <QStringView>

#include <array>

namespace yarnek {

struct PacketFields {
  static constexpr int kKept = 11;
  std::array<QStringView, kKept> field{};
  int count = 0;  // the number of fields, or kKept + 1 when there are more than kKept
};

PacketFields splitPacketFields(QStringView packet);

}  // namespace yarnek
