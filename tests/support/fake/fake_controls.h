#pragma once
// Recording fakes of the control operations. Each keeps the state a real
// control would (text, runs, nodes, panels) so tests can read the outcome too.

#include "ui/compose_box.h"
#include "ui/controls.h"
#include "fake/call_log.h"

#include <QStringList>

#include <functional>
#include <map>
#include <vector>

namespace yarnek::fake {

QString colourName(ui::Colour colour);  // "red", "blue", "green", "black" or the number

class FakeControl {
 public:
  FakeControl(CallLog& log, QString name) : log_(log), name_(std::move(name)) {}
  const QString& name() const { return name_; }

 protected:
  void record(const QString& operation) const;                        // "name.Operation"
  void record(const QString& operation, const QString& value) const;  // "name.Operation=value"
  CallLog& log_;
  QString name_;
};

class FakeWindow : public ui::Window, public FakeControl {
 public:
  FakeWindow(CallLog& log, QString name, QString designCaption);
  QString caption() const override { return caption_; }
  void setCaption(const QString& caption) override;
  void show() override;
  void showWithoutActivating() override;
  void hide() override;
  bool isVisible() const override { return visible_; }
  bool isActive() const override { return active; }
  void requestAttention() override { ++attentionRequests; }
  void bringForward() override;

  // Set by a test: the user is working in this window. Not in the log, nor
  // are attention requests, so that logs of what the windows show stay as they are.
  bool active = false;
  int attentionRequests = 0;

 private:
  QString caption_;
  bool visible_ = false;
};

class FakeButton : public ui::Button, public FakeControl {
 public:
  FakeButton(CallLog& log, QString name, bool enabled) : FakeControl(log, std::move(name)), enabled_(enabled) {}
  void setEnabled(bool enabled) override;
  bool isEnabled() const override { return enabled_; }

 private:
  bool enabled_;
};

class FakeTextBox : public ui::TextBox, public FakeControl {
 public:
  FakeTextBox(CallLog& log, QString name, QString text) : FakeControl(log, std::move(name)), text_(std::move(text)) {}
  QString text() const override { return text_; }
  void setText(const QString& text) override;
  // The user types: replaces the text without recording a logic call.
  void type(const QString& text) { text_ = text; }

 private:
  QString text_;
};

class FakeCheckBox : public ui::CheckBox, public FakeControl {
 public:
  FakeCheckBox(CallLog& log, QString name, int value) : FakeControl(log, std::move(name)), value_(value) {}
  int value() const override { return value_; }
  void setValue(int value) { value_ = value; }  // the user ticks or clears it

 private:
  int value_;
};

// One piece of text inserted in one step, with its attributes.
struct Run {
  QString text;
  bool bold = false;
  ui::Colour colour = ui::Black;
  bool operator==(const Run&) const = default;
};

// Stands for a transcript and for a compose box alike; only a compose box is
// told what was sent from it.
class FakeRichTextBox : public ui::ComposeBox, public FakeControl {
 public:
  FakeRichTextBox(CallLog& log, QString name) : FakeControl(log, std::move(name)) {}
  QString text() const override { return text_; }
  qsizetype textLength() const override { return text_.size(); }
  void setText(const QString& text) override;
  void setSelStart(qsizetype position) override;
  void setSelBold(bool bold) override;
  void setSelColor(ui::Colour colour) override;
  void setSelText(const QString& text) override;
  void rememberSent(const QString& text) override;  // recorded as "RememberSent=text"

  // The user types or edits: the text changes and Change is raised, unrecorded.
  void type(const QString& text);
  // What a real box raises after every change of its text.
  std::function<void()> onChange;
  // The runs inserted since the box was last emptied (setText("") starts afresh).
  const std::vector<Run>& runs() const { return runs_; }

 private:
  void changed() { if (onChange) onChange(); }
  QString text_;
  qsizetype selStart_ = 0;
  bool bold_ = false;
  ui::Colour colour_ = ui::Black;
  std::vector<Run> runs_;
};

class FakeTreeList : public ui::TreeList, public FakeControl {
 public:
  FakeTreeList(CallLog& log, QString name) : FakeControl(log, std::move(name)) {}
  void clear() override;
  void add(const QString& text) override;
  int count() const override { return int(nodes_.size()); }
  QString itemText(int index) const override;
  void remove(int index) override;
  std::optional<QString> selectedItem() const override;

  const QStringList& nodes() const { return nodes_; }
  void select(int index) { selected_ = index; }  // the user clicks a node (1-based; 0: none)

 private:
  QStringList nodes_;
  int selected_ = 0;
};

class FakeStatusBar : public ui::StatusBar, public FakeControl {
 public:
  FakeStatusBar(CallLog& log, QString name) : FakeControl(log, std::move(name)) {}
  void setPanelText(int panel, const QString& text) override;
  QString panelText(int panel) const override;
  void presetPanel(int panel, const QString& text) { panels_[panel] = text; }  // design text, unrecorded

 private:
  std::map<int, QString> panels_;
};

class FakeTimer : public ui::Timer, public FakeControl {
 public:
  FakeTimer(CallLog& log, QString name, bool enabled) : FakeControl(log, std::move(name)), enabled_(enabled) {}
  void setEnabled(bool enabled) override;
  bool isEnabled() const override { return enabled_; }
  void setInterval(std::chrono::milliseconds interval) override;
  // The toolkit raises a tick (only while enabled, as a real timer would).
  void tick() { if (enabled_ && onTick) onTick(); }
  std::function<void()> onTick;

 private:
  bool enabled_;
};

}  // namespace yarnek::fake
