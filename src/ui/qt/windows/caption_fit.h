#pragma once
// The windows have fixed sizes, drawn up for Tahoma 8.25 pt; a style with
// wider margins or a wider font than Tahoma would cut their captions off
// ("Connect to Yarne"). The window keeps its size: a control whose caption
// would be cut is given a smaller font instead, just small enough for the
// caption to read whole.

class QWidget;

namespace yarnek::qtui {

// Marks a label, button, check box or frame as carrying one of the design's
// captions: fitCaptions keeps it whole.
void keepCaptionWhole(QWidget& control);

// Whether the control's caption reads whole in its place, in the font and
// style it has now. A control with no caption fits.
bool captionFits(const QWidget& control);

// Every marked control in `window` takes the window's font again, or, where
// its caption would then be cut, that font made smaller until it fits. What
// a frame holds keeps the window's font, whatever the frame's title takes.
void fitCaptions(QWidget& window);

}  // namespace yarnek::qtui
