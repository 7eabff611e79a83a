#include "fake/fake_controls.h"

namespace yarnek::fake {

QStringList CallLog::matching(const QString& prefix) const {
  QStringList out;
  for (const QString& call : calls_) {
    if (call.startsWith(prefix)) out.append(call);
  }
  return out;
}

QString colourName(ui::Colour colour) {
  switch (colour) {
    case ui::Red: return QStringLiteral("red");
    case ui::Blue: return QStringLiteral("blue");
    case ui::Green: return QStringLiteral("green");
    case ui::Black: return QStringLiteral("black");
    default: return QString::number(colour);
  }
}

namespace {
QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }
}  // namespace

void FakeControl::record(const QString& operation) const {
  QString call = name_;
  call += u'.';
  call += operation;
  log_.record(call);
}

void FakeControl::record(const QString& operation, const QString& value) const {
  QString call = name_;
  call += u'.';
  call += operation;
  call += u'=';
  call += value;
  log_.record(call);
}

FakeWindow::FakeWindow(CallLog& log, QString name, QString designCaption)
    : FakeControl(log, std::move(name)), caption_(std::move(designCaption)) {}

void FakeWindow::setCaption(const QString& caption) {
  caption_ = caption;
  record(QStringLiteral("Caption"), caption);
}

void FakeWindow::show() {
  visible_ = true;
  record(QStringLiteral("Show"));
}

void FakeWindow::showWithoutActivating() {
  visible_ = true;
  record(QStringLiteral("ShowWithoutActivating"));
}

void FakeWindow::hide() {
  visible_ = false;
  record(QStringLiteral("Hide"));
}

void FakeWindow::bringForward() {
  visible_ = true;
  record(QStringLiteral("BringForward"));
}

void FakeButton::setEnabled(bool enabled) {
  enabled_ = enabled;
  record(QStringLiteral("Enabled"), boolText(enabled));
}

void FakeTextBox::setText(const QString& text) {
  text_ = text;
  record(QStringLiteral("Text"), text);
}

void FakeRichTextBox::setText(const QString& text) {
  text_ = text;
  selStart_ = text_.size();
  runs_.clear();
  if (!text.isEmpty()) runs_.push_back({text, false, ui::Black});
  record(QStringLiteral("Text"), text);
  changed();
}

void FakeRichTextBox::setSelStart(qsizetype position) {
  selStart_ = qBound<qsizetype>(0, position, text_.size());
  record(QStringLiteral("SelStart"), QString::number(position));
}

void FakeRichTextBox::setSelBold(bool bold) {
  bold_ = bold;
  record(QStringLiteral("SelBold"), boolText(bold));
}

void FakeRichTextBox::setSelColor(ui::Colour colour) {
  colour_ = colour;
  record(QStringLiteral("SelColor"), colourName(colour));
}

void FakeRichTextBox::setSelText(const QString& text) {
  text_.insert(selStart_, text);
  selStart_ += text.size();
  runs_.push_back({text, bold_, colour_});
  record(QStringLiteral("SelText"), text);
  changed();
}

void FakeRichTextBox::rememberSent(const QString& text) { record(QStringLiteral("RememberSent"), text); }

void FakeRichTextBox::type(const QString& text) {
  text_ = text;
  selStart_ = text_.size();
  changed();
}

void FakeTreeList::clear() {
  nodes_.clear();
  selected_ = 0;
  record(QStringLiteral("Nodes.Clear"));
}

void FakeTreeList::add(const QString& text) {
  nodes_.append(text);
  record(QStringLiteral("Nodes.Add"), text);
}

QString FakeTreeList::itemText(int index) const {
  Q_ASSERT(index >= 1 && index <= nodes_.size());
  return nodes_.at(index - 1);
}

void FakeTreeList::remove(int index) {
  Q_ASSERT(index >= 1 && index <= nodes_.size());
  nodes_.removeAt(index - 1);
  if (selected_ == index) selected_ = 0;
  else if (selected_ > index) --selected_;
  record(QStringLiteral("Nodes.Remove"), QString::number(index));
}

std::optional<QString> FakeTreeList::selectedItem() const {
  if (selected_ < 1 || selected_ > nodes_.size()) return std::nullopt;
  return nodes_.at(selected_ - 1);
}

void FakeStatusBar::setPanelText(int panel, const QString& text) {
  panels_[panel] = text;
  record(QStringLiteral("Panels(%1).Text").arg(panel), text);
}

QString FakeStatusBar::panelText(int panel) const {
  const auto it = panels_.find(panel);
  return it == panels_.end() ? QString() : it->second;
}

void FakeTimer::setEnabled(bool enabled) {
  enabled_ = enabled;
  record(QStringLiteral("Enabled"), boolText(enabled));
}

void FakeTimer::setInterval(std::chrono::milliseconds interval) {
  record(QStringLiteral("Interval"), QString::number(interval.count()));
}

}  // namespace yarnek::fake
