#pragma once
// The box the user composes messages in. Besides its text it keeps what was
// sent from it, for the user to call back with Up and Down; the send path
// tells it each text that left the box.

#include "ui/controls.h"

namespace yarnek::ui {

class ComposeBox : public RichTextBox {
 public:
  // `text` left the box, sent or written as not sent: exactly as the user
  // typed it, before any character was replaced for the wire.
  virtual void rememberSent(const QString& text) = 0;
};

}  // namespace yarnek::ui
