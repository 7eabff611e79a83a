#pragma once
// Words the flood server writes into a few of the flood's lines for the
// client's driver to find with the room window's find bar. No other line of
// the flood, nor any notice the program adds to the transcript, holds them.

#include <QString>

namespace yarnek::bench {

// Only in the flood's first line: every line is read before its one match
// is known to be the only one.
inline constexpr QLatin1String kFirstLineWord("aardvark");
// In the first, the middle and the last line: Enter jumps half the flood.
inline constexpr QLatin1String kMarkedLinesWord("zeppelin");

}  // namespace yarnek::bench
