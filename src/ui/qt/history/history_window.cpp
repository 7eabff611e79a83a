#include "ui/qt/history/history_window.h"

#include "history/history_export.h"
#include "ui/qt/windows/window_icons.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTimeZone>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <tuple>

namespace yarnek::qtui {

using history::Conversation;
using history::KeptLine;

namespace {

// Lines shown on each side of a chosen line.
constexpr int kAround = 5;
// Found lines shown at once: more than anyone reads through, few enough to list at once.
constexpr int kMostResults = 200;

constexpr std::array<history::Retention, 4> kPeriods = {history::Retention::Forever, history::Retention::Year,
                                                        history::Retention::Month, history::Retention::Week};

template <class W>
W* control(W* widget, const QString& objectName, const QString& spokenName) {
  widget->setObjectName(objectName);
  widget->setAccessibleName(spokenName);
  return widget;
}

QLabel* labelFor(QWidget* buddy, const QString& caption) {
  auto* label = new QLabel(caption);
  label->setBuddy(buddy);
  return label;
}

QString whenText(std::int64_t shownAt) {
  return QDateTime::fromMSecsSinceEpoch(shownAt).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QString fileNameFor(const Conversation& conversation) {
  QString name = conversation.name;
  name.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
  return name + QStringLiteral(".txt");
}

}  // namespace

QString whereText(const Conversation& conversation) {
  return conversation.kind == history::ConversationKind::Room
             ? QStringLiteral("%1 on %2").arg(conversation.name, conversation.server)
             : QStringLiteral("%1, privately, on %2").arg(conversation.name, conversation.server);
}

HistoryWindow::HistoryWindow(history::HistoryStore* store, history::HistorySettings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), settings_(settings) {
  setObjectName(QStringLiteral("frmHistory"));
  setWindowTitle(QStringLiteral("Yarnek Chat - History"));
  setWindowIcon(applicationIcon());
  confirm_ = [this](const QString& question) {
    return QMessageBox::question(this, windowTitle(), question) == QMessageBox::Yes;
  };
  chooseFile_ = [this](const QString& suggestedName) {
    return QFileDialog::getSaveFileName(this, QStringLiteral("Export History"), suggestedName,
                                        QStringLiteral("Text files (*.txt)"));
  };
  buildControls();
  resize(760, 560);
  new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { close(); });
}

void HistoryWindow::buildControls() {
  txtSearch_ = control(new QLineEdit, QStringLiteral("txtHistorySearch"), QStringLiteral("Search"));
  txtSearch_->setClearButtonEnabled(true);
  cboWhere_ = control(new QComboBox, QStringLiteral("cboHistoryWhere"), QStringLiteral("In"));
  cboWhere_->addItem(QStringLiteral("Every room and conversation"));
  txtNickname_ = control(new QLineEdit, QStringLiteral("txtHistoryNickname"), QStringLiteral("Nickname"));
  txtNickname_->setPlaceholderText(QStringLiteral("Anyone"));
  // A date field that shows a day only while its box is ticked: "any day"
  // as a special value would leave Tab nothing to walk through.
  const auto dateField = [this](QCheckBox*& box, QDateEdit*& field, const QString& caption, const QString& boxName,
                                const QString& fieldName, const QString& spokenName) {
    box = control(new QCheckBox(caption), boxName, spokenName);
    field = control(new QDateEdit(QDate::currentDate()), fieldName, spokenName);
    field->setCalendarPopup(true);
    field->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    field->setEnabled(false);
    connect(box, &QCheckBox::toggled, field, &QWidget::setEnabled);
  };
  dateField(chkFrom_, dtFrom_, QStringLiteral("&From:"), QStringLiteral("chkHistoryFrom"),
            QStringLiteral("dtHistoryFrom"), QStringLiteral("From"));
  dateField(chkTo_, dtTo_, QStringLiteral("&To:"), QStringLiteral("chkHistoryTo"), QStringLiteral("dtHistoryTo"),
            QStringLiteral("To"));
  lstResults_ = control(new QListWidget, QStringLiteral("lstHistoryResults"), QStringLiteral("Found lines"));
  txtAround_ = control(new QPlainTextEdit, QStringLiteral("txtHistoryAround"), QStringLiteral("Lines around it"));
  txtAround_->setReadOnly(true);  // text from the server stays plain text here too
  txtAround_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  lblStatus_ = control(new QLabel, QStringLiteral("lblHistoryStatus"), QStringLiteral("Status"));

  chkKeep_ = control(new QCheckBox(QStringLiteral("&Keep history")), QStringLiteral("chkHistoryKeep"),
                     QStringLiteral("Keep history"));
  chkKeepHere_ = control(new QCheckBox(QStringLiteral("Keep this room's or conversation's &history")),
                         QStringLiteral("chkHistoryKeepHere"), QStringLiteral("Keep this room's or conversation's history"));
  cboKeepFor_ = control(new QComboBox, QStringLiteral("cboHistoryKeepFor"), QStringLiteral("Keep lines"));
  cboKeepFor_->addItems({QStringLiteral("For ever"), QStringLiteral("For a year"), QStringLiteral("For a month"),
                         QStringLiteral("For a week")});
  cmdExport_ = control(new QPushButton(QStringLiteral("&Export...")), QStringLiteral("cmdHistoryExport"),
                       QStringLiteral("Export"));
  cmdDelete_ = control(new QPushButton(QStringLiteral("&Delete Its History...")), QStringLiteral("cmdHistoryDelete"),
                       QStringLiteral("Delete Its History"));
  cmdDeleteAll_ = control(new QPushButton(QStringLiteral("Delete &All History...")),
                          QStringLiteral("cmdHistoryDeleteAll"), QStringLiteral("Delete All History"));

  auto* filters = new QGridLayout;
  filters->addWidget(labelFor(txtSearch_, QStringLiteral("&Search:")), 0, 0);
  filters->addWidget(txtSearch_, 0, 1, 1, 3);
  filters->addWidget(labelFor(cboWhere_, QStringLiteral("&In:")), 1, 0);
  filters->addWidget(cboWhere_, 1, 1);
  filters->addWidget(labelFor(txtNickname_, QStringLiteral("&Nickname:")), 1, 2);
  filters->addWidget(txtNickname_, 1, 3);
  filters->addWidget(chkFrom_, 2, 0);
  filters->addWidget(dtFrom_, 2, 1);
  filters->addWidget(chkTo_, 2, 2);
  filters->addWidget(dtTo_, 2, 3);
  filters->setColumnStretch(1, 1);
  filters->setColumnStretch(3, 1);

  auto* keeping = control(new QGroupBox(QStringLiteral("What is kept")), QStringLiteral("fraHistoryKeeping"),
                          QStringLiteral("What is kept"));
  auto* keepingRows = new QGridLayout(keeping);
  keepingRows->addWidget(chkKeep_, 0, 0);
  keepingRows->addWidget(labelFor(cboKeepFor_, QStringLiteral("Keep &lines:")), 0, 1);
  keepingRows->addWidget(cboKeepFor_, 0, 2);
  keepingRows->addWidget(cmdDeleteAll_, 0, 3);
  keepingRows->addWidget(chkKeepHere_, 1, 0, 1, 2);
  keepingRows->addWidget(cmdExport_, 1, 2);
  keepingRows->addWidget(cmdDelete_, 1, 3);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(filters);
  layout->addWidget(lblStatus_);
  layout->addWidget(lstResults_, 3);
  layout->addWidget(labelFor(txtAround_, QStringLiteral("Lines a&round it:")));
  layout->addWidget(txtAround_, 2);
  layout->addWidget(keeping);

  // From the question to its answers, then what is kept, as the window reads.
  const QList<QWidget*> order = {txtSearch_, cboWhere_,   txtNickname_,  chkFrom_,     dtFrom_,    chkTo_,
                                 dtTo_,      lstResults_, txtAround_,    chkKeep_,     cboKeepFor_, cmdDeleteAll_,
                                 chkKeepHere_, cmdExport_, cmdDelete_};
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  chkKeep_->setChecked(settings_.keeping());
  cboKeepFor_->setCurrentIndex(static_cast<int>(settings_.retention()));
  chosenConversationChanged();
  forgetResults();

  connect(txtSearch_, &QLineEdit::textChanged, this, [this] { search(); });
  connect(txtNickname_, &QLineEdit::textChanged, this, [this] { search(); });
  for (QCheckBox* box : {chkFrom_, chkTo_}) connect(box, &QCheckBox::toggled, this, [this] { search(); });
  for (QDateEdit* field : {dtFrom_, dtTo_}) connect(field, &QDateEdit::dateChanged, this, [this] { search(); });
  connect(cboWhere_, &QComboBox::currentIndexChanged, this, [this] {
    chosenConversationChanged();
    search();
  });
  connect(lstResults_, &QListWidget::currentRowChanged, this, [this](int row) { showAround(row); });
  connect(chkKeep_, &QCheckBox::toggled, this, [this](bool on) { settings_.setKeeping(on); });
  connect(chkKeepHere_, &QCheckBox::toggled, this, [this](bool on) {
    if (const auto conversation = chosenConversation()) settings_.setKeeping(*conversation, on);
  });
  connect(cboKeepFor_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (index < 0 || index >= static_cast<int>(kPeriods.size())) return;
    settings_.setRetention(kPeriods[static_cast<std::size_t>(index)]);
    if (store_) history::forgetExpired(*store_, settings_, QDateTime::currentMSecsSinceEpoch());
  });
  connect(cmdDelete_, &QPushButton::clicked, this, [this] { forgetChosen(); });
  connect(cmdDeleteAll_, &QPushButton::clicked, this, [this] { forgetEverything(); });
  connect(cmdExport_, &QPushButton::clicked, this, [this] { exportChosen(); });

  if (!store_) {
    for (QWidget* needsStore : std::initializer_list<QWidget*>{txtSearch_, cboWhere_, txtNickname_, chkFrom_, chkTo_,
                                                              cmdExport_, cmdDelete_, cmdDeleteAll_}) {
      needsStore->setEnabled(false);
    }
    lblStatus_->setText(QStringLiteral("No history is kept while the program runs this time."));
  }
}

void HistoryWindow::present() {
  listConversations();
  show();
  raise();
  activateWindow();
  txtSearch_->setFocus(Qt::OtherFocusReason);
  txtSearch_->selectAll();
}

void HistoryWindow::listConversations() {
  if (!store_) return;
  const std::uint64_t listing = ++listings_;
  store_->conversations([window = QPointer<HistoryWindow>(this), listing](QList<Conversation> found) {
    if (window && listing == window->listings_) window->conversationsArrived(std::move(found));
  });
}

void HistoryWindow::conversationsArrived(QList<Conversation> conversations) {
  // One switched off has no lines from then on, perhaps none at all once
  // deleted: it is listed still, or it could never be switched on again.
  for (const Conversation& off : settings_.switchedOff()) {
    if (!conversations.contains(off)) conversations.append(off);
  }
  std::sort(conversations.begin(), conversations.end(), [](const Conversation& a, const Conversation& b) {
    const int byName = a.name.compare(b.name, Qt::CaseInsensitive);
    if (byName != 0) return byName < 0;
    return std::tie(a.kind, a.server) < std::tie(b.kind, b.server);
  });
  // The user's choice stays chosen while it is still there.
  const std::optional<Conversation> chosen = chosenConversation();
  const QSignalBlocker quiet(cboWhere_);
  while (cboWhere_->count() > 1) cboWhere_->removeItem(1);
  conversations_ = conversations;
  for (const Conversation& conversation : conversations_) cboWhere_->addItem(whereText(conversation));
  const qsizetype at = chosen ? conversations_.indexOf(*chosen) : -1;
  cboWhere_->setCurrentIndex(at < 0 ? 0 : static_cast<int>(at) + 1);
  if (chosen && at < 0) {
    chosenConversationChanged();
    search();
  }
}

std::optional<Conversation> HistoryWindow::chosenConversation() const {
  const int index = cboWhere_->currentIndex() - 1;
  if (index < 0 || index >= conversations_.size()) return std::nullopt;
  return conversations_[index];
}

history::HistoryQuery HistoryWindow::query() const {
  history::HistoryQuery query;
  query.words = txtSearch_->text();
  query.limit = kMostResults;
  query.conversation = chosenConversation();
  query.nickname = txtNickname_->text().trimmed();
  // Whole days of the user's own calendar.
  if (chkFrom_->isChecked()) query.shownFrom = QDateTime(dtFrom_->date(), QTime(0, 0)).toMSecsSinceEpoch();
  if (chkTo_->isChecked()) {
    query.shownBefore = QDateTime(dtTo_->date().addDays(1), QTime(0, 0)).toMSecsSinceEpoch();
  }
  return query;
}

void HistoryWindow::search() {
  if (!store_) return;
  const std::uint64_t serial = ++searches_;
  const history::HistoryQuery asked = query();
  if (asked.words.trimmed().isEmpty()) {
    forgetResults();
    return;
  }
  // The store drops an older search a newer one overtakes; an answer already
  // on its way is dropped here.
  store_->search(asked, [window = QPointer<HistoryWindow>(this), serial](QList<KeptLine> lines) {
    if (window && serial == window->searches_) window->resultsArrived(std::move(lines));
  });
}

void HistoryWindow::resultsArrived(QList<KeptLine> lines) {
  results_ = std::move(lines);
  const QSignalBlocker quiet(lstResults_);
  lstResults_->clear();
  for (const KeptLine& line : results_) {
    lstResults_->addItem(QStringLiteral("%1   %2   %3").arg(whenText(line.shownAt), whereText(line.conversation),
                                                            line.text));
  }
  lblStatus_->setText(results_.isEmpty()             ? QStringLiteral("No line holds these words.")
                      : results_.size() == 1           ? QStringLiteral("1 line found.")
                      : results_.size() < kMostResults ? QStringLiteral("%1 lines found.").arg(results_.size())
                                                       : QStringLiteral("The newest %1 lines found: more words find "
                                                                        "fewer.")
                                                             .arg(results_.size()));
  ++contexts_;
  context_.clear();
  txtAround_->clear();
}

void HistoryWindow::showAround(int row) {
  if (!store_ || row < 0 || row >= results_.size()) return;
  const KeptLine& line = results_[row];
  chosenId_ = line.id;
  const std::uint64_t serial = ++contexts_;
  before_.reset();
  after_.reset();
  const QPointer<HistoryWindow> window(this);
  // Before the line's id + 1 is the line itself and those before it.
  store_->pageBefore(line.conversation, line.id + 1, kAround + 1, [window, serial](history::HistoryPage page) {
    if (!window || serial != window->contexts_) return;
    window->before_ = std::move(page);
    window->contextArrived();
  });
  store_->pageAfter(line.conversation, line.id, kAround, [window, serial](history::HistoryPage page) {
    if (!window || serial != window->contexts_) return;
    window->after_ = std::move(page);
    window->contextArrived();
  });
}

void HistoryWindow::contextArrived() {
  if (!before_ || !after_) return;
  context_ = before_->lines + after_->lines;
  txtAround_->clear();
  int chosenBlock = -1;
  QStringList lines;
  for (const KeptLine& line : context_) {
    if (line.id == chosenId_) chosenBlock = static_cast<int>(lines.size());
    lines << whenText(line.shownAt) + QStringLiteral("   ") + line.text;
  }
  txtAround_->setPlainText(lines.join(QLatin1Char('\n')));
  // The chosen line stands out and in view, the others around it.
  if (chosenBlock >= 0) {
    QTextEdit::ExtraSelection mark;
    mark.cursor = QTextCursor(txtAround_->document()->findBlockByNumber(chosenBlock));
    mark.cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    mark.format.setBackground(palette().color(QPalette::Highlight));
    mark.format.setForeground(palette().color(QPalette::HighlightedText));
    txtAround_->setExtraSelections({mark});
    QTextCursor at(txtAround_->document()->findBlockByNumber(chosenBlock));
    txtAround_->setTextCursor(at);
    txtAround_->centerCursor();
  }
}

void HistoryWindow::chosenConversationChanged() {
  const std::optional<Conversation> chosen = chosenConversation();
  const QSignalBlocker quiet(chkKeepHere_);
  chkKeepHere_->setEnabled(chosen.has_value());
  chkKeepHere_->setChecked(chosen ? !settings_.isSwitchedOff(*chosen) : true);
  cmdExport_->setEnabled(store_ && chosen);
  cmdDelete_->setEnabled(store_ && chosen);
}

void HistoryWindow::forgetResults() {
  ++contexts_;
  results_.clear();
  context_.clear();
  lstResults_->clear();
  txtAround_->clear();
  if (store_) lblStatus_->setText(QStringLiteral("Type words to find them in every room and conversation."));
}

void HistoryWindow::forgetChosen() {
  const std::optional<Conversation> chosen = chosenConversation();
  if (!store_ || !chosen) return;
  if (!confirm_(QStringLiteral("Delete every line kept of %1? This cannot be undone.").arg(whereText(*chosen)))) {
    return;
  }
  store_->forget(*chosen);
  // The results shown may hold the deleted lines; answers still on their way
  // leave them out (the store sees to it), but the window starts afresh.
  ++searches_;
  forgetResults();
  // Every conversation but the deleted one, which the store no longer lists.
  QList<Conversation> remaining = conversations_;
  remaining.removeAll(*chosen);
  {
    const QSignalBlocker quiet(cboWhere_);
    cboWhere_->setCurrentIndex(0);
  }
  conversationsArrived(remaining);
  chosenConversationChanged();
  lblStatus_->setText(QStringLiteral("The history of %1 is deleted.").arg(whereText(*chosen)));
}

void HistoryWindow::forgetEverything() {
  if (!store_ || !confirm_(QStringLiteral("Delete every line kept of every room and conversation? "
                                          "This cannot be undone."))) {
    return;
  }
  store_->forgetAll();
  ++searches_;
  ++listings_;
  forgetResults();
  {
    const QSignalBlocker quiet(cboWhere_);
    cboWhere_->setCurrentIndex(0);
  }
  conversationsArrived({});
  chosenConversationChanged();
  lblStatus_->setText(QStringLiteral("All history is deleted."));
}

void HistoryWindow::exportChosen() {
  const std::optional<Conversation> chosen = chosenConversation();
  if (!store_ || !chosen) return;
  const QString path = chooseFile_(fileNameFor(*chosen));
  if (path.isEmpty()) return;
  lblStatus_->setText(QStringLiteral("Exporting %1...").arg(whereText(*chosen)));
  history::exportConversation(*store_, *chosen, path, QTimeZone::systemTimeZone(),
                              [window = QPointer<HistoryWindow>(this), path](bool written) {
                                if (!window) return;
                                window->lblStatus_->setText(written ? QStringLiteral("Exported to %1.").arg(path)
                                                                    : QStringLiteral("%1 could not be written.").arg(path));
                              });
}

}  // namespace yarnek::qtui
