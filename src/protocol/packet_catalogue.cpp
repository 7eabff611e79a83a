/*
 * Matches a key held as two pieces against a side's layouts, either in full or as a beginning.
 */
#include "protocol/packet_catalogue.h"

namespace yarnek {
namespace {

// The size test must come first: first() and sliced() require lengths within the key.
bool keyBeginsWith(QStringView key, QStringView head, QStringView tail) {
  return key.size() >= head.size() + tail.size() && key.first(head.size()) == head &&
         key.sliced(head.size(), tail.size()) == tail;
}

}  // namespace

const PacketLayout* findPacketLayout(PacketLayouts layouts, QStringView field2, QStringView field4) {
  for (const PacketLayout& layout : layouts) {
    // Equal sizes turn the prefix test into equality: "8B" and "0" begin "8B00" but do not match
    // it.
    if (layout.key.size() == field2.size() + field4.size() && keyBeginsWith(layout.key, field2, field4)) {
      return &layout;
    }
  }
  return nullptr;
}

bool someKeyBeginsWith(PacketLayouts layouts, QStringView head, QStringView tail) {
  for (const PacketLayout& layout : layouts) {
    if (keyBeginsWith(layout.key, head, tail)) return true;
  }
  return false;
}

}  // namespace yarnek
