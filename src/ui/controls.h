#pragma once
// Control operations the logic relies on. Texts are 16-bit strings; lengths
// and positions count characters; list and panel indexes count from 1.

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace yarnek::ui {

// 0x00BBGGRR, red in the low byte.
using Colour = quint32;
inline constexpr Colour Red = 0x0000FF;
inline constexpr Colour Blue = 0xFF0000;
inline constexpr Colour Green = 0x008000;
inline constexpr Colour Black = 0x000000;

class Window {
 public:
  virtual ~Window() = default;
  virtual QString caption() const = 0;
  virtual void setCaption(const QString& caption) = 0;
  // Visible, active, modeless, no owner; returns at once.
  virtual void show() = 0;
  // Visible as show() makes it, but the focus stays where the user works and
  // a window already shown is not raised: for a window the user did not ask
  // for, so that what they type never goes into it unawares.
  virtual void showWithoutActivating() = 0;
  // Visible = False: hidden, controls and contents kept.
  virtual void hide() = 0;
  virtual bool isVisible() const = 0;
  // The window the user is working in now: it has the keyboard focus.
  virtual bool isActive() const = 0;
  // Asks the desktop to draw the user's eye to the window (its taskbar entry
  // flashes) without raising it or taking the focus; nothing for the active window.
  virtual void requestAttention() = 0;
  // Shown if hidden or minimised, raised and active: for a window the user
  // asked for from outside the program (WindowRequestEvents), which the
  // desktop lets come forward for that request.
  virtual void bringForward() = 0;
};

class Button {
 public:
  virtual ~Button() = default;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool isEnabled() const = 0;
};

class TextBox {
 public:
  virtual ~TextBox() = default;
  virtual QString text() const = 0;
  virtual void setText(const QString& text) = 0;
};

class CheckBox {
 public:
  virtual ~CheckBox() = default;
  enum : int { Unchecked = 0, Checked = 1, Greyed = 2 };
  virtual int value() const = 0;
};

// Styled insertion at an insertion point. Writers append a line by
// setSelStart(textLength()), then SelBold/SelColor and SelText per run.
class RichTextBox {
 public:
  virtual ~RichTextBox() = default;
  // Plain text, line breaks as CR LF.
  virtual QString text() const = 0;
  // The length of text(), without building it: appending stays cheap however long the box.
  virtual qsizetype textLength() const = 0;
  // Replaces the whole text, dropping all formatting; raises Change.
  virtual void setText(const QString& text) = 0;
  virtual void setSelStart(qsizetype position) = 0;
  virtual void setSelBold(bool bold) = 0;
  virtual void setSelColor(Colour colour) = 0;
  virtual void setSelText(const QString& text) = 0;
};

class TreeList {
 public:
  virtual ~TreeList() = default;
  virtual void clear() = 0;
  virtual void add(const QString& text) = 0;
  virtual int count() const = 0;
  virtual QString itemText(int index) const = 0;  // 1..count()
  virtual void remove(int index) = 0;             // 1..count()
  // The selected node's text, or nothing when no node is selected.
  virtual std::optional<QString> selectedItem() const = 0;
};

class StatusBar {
 public:
  virtual ~StatusBar() = default;
  virtual void setPanelText(int panel, const QString& text) = 0;  // panel counts from 1
  virtual QString panelText(int panel) const = 0;
  // As setPanelText, and news to a user who cannot see it: a status they
  // wait on, told to a screen reader, rather than one that follows what
  // they just heard or a clock's.
  virtual void announcePanelText(int panel, const QString& text) { setPanelText(panel, text); }
};

// Raises its owner's tick again and again while enabled.
class Timer {
 public:
  virtual ~Timer() = default;
  virtual void setEnabled(bool enabled) = 0;
  virtual bool isEnabled() const = 0;
  // Takes effect at once: an enabled timer starts its new interval now.
  virtual void setInterval(std::chrono::milliseconds interval) = 0;
};

}  // namespace yarnek::ui
