#pragma once
// A packet kind as a stream reader sees it: its key and how many fields make
// it usable and whole. The client's dispatch table and the server's table of
// client packets are both lists of these, and the framer reads either.

#include <QStringView>

#include <span>

namespace yarnek {

struct PacketLayout {
  QStringView key;           // field 2 followed by field 4
  int fieldsRead;            // fields the receiver needs: one more than the highest it reads
  int separatorsWhenWhole;   // a whole packet of this kind holds this many separators
};

using PacketLayouts = std::span<const PacketLayout>;

// The layout whose key equals field2 followed by field4, compared exactly, or
// nullptr. Never allocates.
const PacketLayout* findPacketLayout(PacketLayouts layouts, QStringView field2, QStringView field4);

// True when some layout's key begins with `head` followed by `tail`: a packet
// whose key is still arriving may yet be one of these kinds.
bool someKeyBeginsWith(PacketLayouts layouts, QStringView head, QStringView tail = {});

}  // namespace yarnek
