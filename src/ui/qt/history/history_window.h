#pragma once
// The History window: one search over every room and conversation as the
// user types, narrowed by a room or conversation, a nickname and the days
// shown; a found line with the lines around it; and what the user keeps:
// the switches, how long, deleting, exporting. It never waits on the store:
// each question is answered later, and an answer a newer question overtook
// is dropped.

#include "history/history_settings.h"
#include "history/history_store.h"

#include <QList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace yarnek::qtui {

class HistoryWindow final : public QWidget {
 public:
  // `store` is nullptr when no history is kept in this run. Both outlive the window.
  HistoryWindow(history::HistoryStore* store, history::HistorySettings& settings, QWidget* parent = nullptr);

  // Asks the user to confirm a deletion; a message box unless a test answers.
  using Confirm = std::function<bool(const QString& question)>;
  void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }
  // The file an export goes to ("" for none); a file dialog unless a test names one.
  using ChooseFile = std::function<QString(const QString& suggestedName)>;
  void setFileChooser(ChooseFile choose) { chooseFile_ = std::move(choose); }

  // Shows the window in front with the search box ready, the conversations listed afresh.
  void present();

  // What the store answered last, for the tests: the results and the lines around the chosen one.
  const QList<history::KeptLine>& results() const { return results_; }
  const QList<history::KeptLine>& context() const { return context_; }

 private:
  void buildControls();
  void listConversations();
  void conversationsArrived(QList<history::Conversation> conversations);
  std::optional<history::Conversation> chosenConversation() const;
  history::HistoryQuery query() const;
  void search();
  void resultsArrived(QList<history::KeptLine> lines);
  void showAround(int row);
  void contextArrived();
  void chosenConversationChanged();
  void forgetChosen();
  void forgetEverything();
  void exportChosen();
  void forgetResults();

  history::HistoryStore* store_;
  history::HistorySettings& settings_;
  Confirm confirm_;
  ChooseFile chooseFile_;

  QLineEdit* txtSearch_ = nullptr;
  QComboBox* cboWhere_ = nullptr;
  QLineEdit* txtNickname_ = nullptr;
  QCheckBox* chkFrom_ = nullptr;
  QDateEdit* dtFrom_ = nullptr;
  QCheckBox* chkTo_ = nullptr;
  QDateEdit* dtTo_ = nullptr;
  QListWidget* lstResults_ = nullptr;
  QPlainTextEdit* txtAround_ = nullptr;
  QLabel* lblStatus_ = nullptr;
  QCheckBox* chkKeep_ = nullptr;
  QCheckBox* chkKeepHere_ = nullptr;
  QComboBox* cboKeepFor_ = nullptr;
  QPushButton* cmdExport_ = nullptr;
  QPushButton* cmdDelete_ = nullptr;
  QPushButton* cmdDeleteAll_ = nullptr;

  QList<history::Conversation> conversations_;  // as listed in cboWhere_, after its first item
  QList<history::KeptLine> results_;
  QList<history::KeptLine> context_;
  std::int64_t chosenId_ = 0;
  // Each question's number: an answer to an older one than the last is dropped.
  std::uint64_t searches_ = 0;
  std::uint64_t contexts_ = 0;
  std::uint64_t listings_ = 0;
  // The two halves of the lines around a chosen line, as they arrive.
  std::optional<history::HistoryPage> before_;
  std::optional<history::HistoryPage> after_;
};

// Where a line was, as the results and the conversation list say it:
// "Lobby on chat.example", "bob, privately, on chat.example".
QString whereText(const history::Conversation& conversation);

}  // namespace yarnek::qtui
