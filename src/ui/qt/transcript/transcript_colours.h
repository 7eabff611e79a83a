#pragma once
// The colours a transcript is drawn in. What the writers set is what is
// stored, copied and read back; what the screen shows is that colour made
// legible on the palette's background, so a dark desktop gets a dark
// transcript whose nicknames, notices and text still stand out.
//
// Black, the colour of the text itself, is drawn in the palette's text
// colour. Any other colour keeps its hue and saturation and only changes its
// lightness, and only as far as it must: on a light background the writers'
// colours are drawn as they are, as long as they stand out as much as red
// does on white; on a dark one each is lightened until it reads as text
// should.

#include "ui/controls.h"

#include <QColor>
#include <QPalette>

#include <utility>
#include <vector>

namespace yarnek::qtui {

// How far two colours stand apart as text and background, from 1 (not at
// all) to 21 (black on white), as accessibility guidelines measure it.
double contrastRatio(const QColor& first, const QColor& second);

// The colour as stored: 0x00BBGGRR.
QColor storedColour(ui::Colour colour);

class TranscriptColours {
 public:
  explicit TranscriptColours(const QPalette& palette);

  // What a run of `colour` is drawn in, on the palette's base.
  QColor shown(ui::Colour colour) const;
  // The colour of what is not the conversation's own (earlier lines, the
  // days between them): the palette's for placeholder text, dimmer than the
  // text but still legible, which a palette that sets only the background
  // and the text would leave at dark grey on a dark background.
  QColor muted() const { return muted_; }
  bool darkBackground() const { return dark_; }

 private:
  QColor adjusted(ui::Colour colour) const;

  QColor base_;
  QColor text_;
  QColor muted_;
  bool dark_ = false;
  // A transcript uses a handful of colours; each is worked out once.
  mutable std::vector<std::pair<ui::Colour, QColor>> worked_;
};

}  // namespace yarnek::qtui
