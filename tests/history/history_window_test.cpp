// The History window on the real widgets and a real store: typing searches
// as it goes, a newer query's results replace an older one's, choosing a
// result shows the lines around it, the filters narrow it, and the controls
// of what is kept reach the settings and the store.

#include "history/history_settings.h"
#include "history_fixture.h"
#include "qt_printers.h"
#include "ui/qt/history/history_window.h"
#include "wait_until.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

#include <optional>

namespace yarnek::test {
namespace {

using history::Conversation;
using history::KeptLine;


class HistoryWindowTest : public HistoryFixture {
 protected:
  // The lines, kept, and the window open on them.
  void openOn(const QList<KeptLine>& lines) {
    openWith(lines);
    window.emplace(&store(), settings);
    window->present();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&*window));
    // The conversations are listed once the store answers.
    ASSERT_TRUE(waitUntil([&] { return where()->count() > 1 || lines.isEmpty(); }));
  }
  void TearDown() override { window.reset(); }


 public:  // for the filter table's cases too
  template <class W>
  W* find(const char* name) const {
    W* widget = window->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QLineEdit* box() const { return find<QLineEdit>("txtHistorySearch"); }
  QListWidget* results() const { return find<QListWidget>("lstHistoryResults"); }
  QComboBox* where() const { return find<QComboBox>("cboHistoryWhere"); }
  QStringList resultTexts() const {
    QStringList out;
    for (const KeptLine& line : window->results()) out << line.text;
    return out;
  }
  // Waits until every question asked so far is answered: the store answers
  // in the order it was asked, so the answer to one asked now comes last.
  void settle() {
    bool answered = false;
    store().conversations([&](QList<Conversation>) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
  }
  void choose(const Conversation& conversation) {
    const int index = where()->findText(qtui::whereText(conversation));
    ASSERT_GT(index, 0);
    where()->setCurrentIndex(index);
  }

  history::HistorySettings settings;
  std::optional<qtui::HistoryWindow> window;
};

constexpr std::int64_t kAt = 1'800'000'000'000;  // 2027-01-15 08:00 UTC

TEST_F(HistoryWindowTest, TypingAQueryShowsWhereAndWhenEachFoundLineWas) {
  openOn({said(kLobby, "Ann", kAt, "the harbour at noon"), said(kAnn, "Ann", kAt + 60'000, "Harbourside then?"),
          said(kLobby, "Bob", kAt + 120'000, "nothing here")});
  EXPECT_EQ(QApplication::focusWidget(), box());
  QTest::keyClicks(box(), QStringLiteral("HARB"));
  ASSERT_TRUE(waitUntil([&] { return results()->count() == 2; }));
  const QString when = QDateTime::fromMSecsSinceEpoch(kAt + 60'000).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
  EXPECT_EQ(results()->item(0)->text(), when + "   ann, privately, on chat.example   Ann: Harbourside then?");
  EXPECT_TRUE(results()->item(1)->text().contains(QStringLiteral("Lobby on chat.example   Ann: the harbour at noon")));
  EXPECT_EQ(find<QLabel>("lblHistoryStatus")->text(), "2 lines found.");

  box()->clear();
  EXPECT_EQ(results()->count(), 0) << "no words, no search";
  QTest::keyClick(box(), Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
}

TEST_F(HistoryWindowTest, ANewerQuerysResultsReplaceAnOlderOnes) {
  QList<KeptLine> lines;
  for (int n = 0; n < 300; ++n) lines << said(kLobby, "Ann", kAt + n, QStringLiteral("alpha %1").arg(n));
  lines << said(kLobby, "Bob", kAt + 1000, "alphabet soup");
  openOn(lines);
  // Each keystroke asks again without waiting for the answer before.
  for (const char* typed : {"a", "al", "alp", "alpha", "alphab"}) {
    box()->setText(typed);
    EXPECT_EQ(box()->text(), typed);
  }
  ASSERT_TRUE(waitUntil([&] { return !window->results().isEmpty(); }));
  settle();
  EXPECT_EQ(resultTexts(), QStringList({"Bob: alphabet soup"}));
  EXPECT_EQ(results()->count(), 1);
}

TEST_F(HistoryWindowTest, ChoosingAResultShowsTheLinesAroundItWithItMarked) {
  QList<KeptLine> lines;
  for (int n = 0; n < 20; ++n) {
    lines << said(kLobby, "Ann", kAt + n, n == 9 ? QStringLiteral("the needle") : QStringLiteral("hay %1").arg(n));
    lines << said(kAnn, "Ann", kAt + n, QStringLiteral("elsewhere %1").arg(n));
  }
  openOn(lines);
  box()->setText(QStringLiteral("needle"));
  ASSERT_TRUE(waitUntil([&] { return results()->count() == 1; }));
  results()->setCurrentRow(0);
  ASSERT_TRUE(waitUntil([&] { return !window->context().isEmpty(); }));

  QStringList around;
  for (const KeptLine& line : window->context()) around << line.text;
  EXPECT_EQ(around, QStringList({"Ann: hay 4", "Ann: hay 5", "Ann: hay 6", "Ann: hay 7", "Ann: hay 8", "Ann: the needle",
                                 "Ann: hay 10", "Ann: hay 11", "Ann: hay 12", "Ann: hay 13", "Ann: hay 14"}));
  const auto* text = find<QPlainTextEdit>("txtHistoryAround");
  EXPECT_EQ(text->document()->blockCount(), 11);
  ASSERT_EQ(text->extraSelections().size(), 1);
  EXPECT_TRUE(text->extraSelections().front().cursor.selectedText().endsWith("Ann: the needle"));
  EXPECT_EQ(text->textCursor().blockNumber(), 5);
}

struct WindowFilterCase {
  const char* name;
  std::function<void(HistoryWindowTest&)> set;
  QStringList found;
};

class HistoryWindowFilters : public HistoryWindowTest, public ::testing::WithParamInterface<WindowFilterCase> {};

TEST_P(HistoryWindowFilters, NarrowTheResultsAsTheyAreSet) {
  constexpr std::int64_t kDay = 24 * 60 * 60 * 1000;
  openOn({said(kLobby, "Ann", kAt, "ferry one"), said(kAnn, "Ann", kAt + 2 * kDay, "ferry two"),
          said(kLobby, "Bob", kAt + 4 * kDay, "ferry three")});
  box()->setText(QStringLiteral("ferry"));
  ASSERT_TRUE(waitUntil([&] { return results()->count() == 3; }));
  GetParam().set(*this);
  settle();
  EXPECT_EQ(resultTexts(), GetParam().found);
}

QDate dayOf(std::int64_t at) { return QDateTime::fromMSecsSinceEpoch(at).date(); }

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryWindowFilters,
    ::testing::Values(
        WindowFilterCase{"Room", [](HistoryWindowTest& t) { t.choose(kLobby); }, {"Bob: ferry three", "Ann: ferry one"}},
        WindowFilterCase{"Peer", [](HistoryWindowTest& t) { t.choose(kAnn); }, {"Ann: ferry two"}},
        WindowFilterCase{"Nickname",
                         [](HistoryWindowTest& t) { t.find<QLineEdit>("txtHistoryNickname")->setText("bob"); },
                         {"Bob: ferry three"}},
        WindowFilterCase{"FromADay",
                         [](HistoryWindowTest& t) {
                           t.find<QDateEdit>("dtHistoryFrom")->setDate(dayOf(kAt + 2 * 24 * 60 * 60 * 1000));
                           t.find<QCheckBox>("chkHistoryFrom")->click();
                         },
                         {"Bob: ferry three", "Ann: ferry two"}},
        WindowFilterCase{"ToADayItIncluded",
                         [](HistoryWindowTest& t) {
                           t.find<QCheckBox>("chkHistoryTo")->click();
                           t.find<QDateEdit>("dtHistoryTo")->setDate(dayOf(kAt + 2 * 24 * 60 * 60 * 1000));
                         },
                         {"Ann: ferry two", "Ann: ferry one"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryWindowTest, TheSwitchesAndThePeriodAreTheSettingsAndTheOldLinesGo) {
  const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
  constexpr std::int64_t kDay = 24 * 60 * 60 * 1000;
  openOn({said(kLobby, "Ann", now - 40 * kDay, "last month"), said(kAnn, "Ann", now, "today")});
  auto* keepHere = find<QCheckBox>("chkHistoryKeepHere");
  EXPECT_FALSE(keepHere->isEnabled()) << "not while every conversation is chosen";
  choose(kAnn);
  ASSERT_TRUE(keepHere->isEnabled());
  EXPECT_TRUE(keepHere->isChecked());
  keepHere->click();
  EXPECT_TRUE(settings.isSwitchedOff(kAnn));
  EXPECT_FALSE(settings.isSwitchedOff(kLobby));
  choose(kLobby);
  EXPECT_TRUE(keepHere->isChecked());
  choose(kAnn);
  EXPECT_FALSE(keepHere->isChecked());

  find<QCheckBox>("chkHistoryKeep")->click();
  EXPECT_FALSE(settings.keeping());

  find<QComboBox>("cboHistoryKeepFor")->setCurrentIndex(2);
  EXPECT_EQ(settings.retention(), history::Retention::Month);
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 1; }));
  EXPECT_EQ(everyLine(kAnn, 10).size(), 1);
}

TEST_F(HistoryWindowTest, DeletesTheChosenConversationOrEverythingOnlyOnceTheUserConfirms) {
  openOn({said(kLobby, "Ann", kAt, "zebracorn"), said(kAnn, "Ann", kAt + 1, "quagmirelike")});
  QStringList asked;
  bool confirm = false;
  window->setConfirm([&](const QString& question) {
    asked << question;
    return confirm;
  });
  choose(kLobby);
  find<QPushButton>("cmdHistoryDelete")->click();
  settle();
  EXPECT_EQ(storedLines(), 2) << "not confirmed";
  confirm = true;
  find<QPushButton>("cmdHistoryDelete")->click();
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 1; }));
  EXPECT_EQ(asked.size(), 2);
  EXPECT_TRUE(asked.back().contains(QStringLiteral("Lobby on chat.example")));
  EXPECT_EQ(where()->findText(qtui::whereText(kLobby)), -1);
  EXPECT_EQ(where()->currentIndex(), 0);

  // A conversation switched off stays listed without lines, to be switched on again.
  choose(kAnn);
  find<QCheckBox>("chkHistoryKeepHere")->click();
  find<QPushButton>("cmdHistoryDeleteAll")->click();
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 0; }));
  EXPECT_EQ(asked.size(), 3);
  EXPECT_EQ(where()->count(), 2);
  EXPECT_EQ(where()->currentIndex(), 0);
  EXPECT_NE(where()->findText(qtui::whereText(kAnn)), -1);
  window.reset();
  close();
  EXPECT_FALSE(folderHolds("zebracorn"));
  EXPECT_FALSE(folderHolds("quagmirelike"));
}

TEST_F(HistoryWindowTest, ExportsTheChosenConversationToTheFileTheUserPicks) {
  openOn({said(kLobby, "Ann", kAt, "one"), said(kAnn, "Ann", kAt + 1, "elsewhere"), said(kLobby, "Bob", kAt + 2, "two")});
  const QString path = folder() + QStringLiteral("/../picked.txt");
  QString suggested;
  window->setFileChooser([&](const QString& name) {
    suggested = name;
    return path;
  });
  EXPECT_FALSE(find<QPushButton>("cmdHistoryExport")->isEnabled()) << "not while every conversation is chosen";
  choose(kLobby);
  find<QPushButton>("cmdHistoryExport")->click();
  ASSERT_TRUE(waitUntil([&] { return find<QLabel>("lblHistoryStatus")->text().startsWith("Exported"); }));
  EXPECT_EQ(suggested, "Lobby.txt");
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList written = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(written.size(), 2);
  EXPECT_TRUE(written[0].endsWith("  Ann: one"));
  EXPECT_TRUE(written[1].endsWith("  Bob: two"));
}

TEST_F(HistoryWindowTest, TabGoesFromTheQuestionToItsAnswersThenToWhatIsKept) {
  openOn({said(kLobby, "Ann", kAt, "hello")});
  choose(kLobby);  // the conversation's own controls take part too
  ASSERT_TRUE(QTest::qWaitForWindowActive(&*window));
  box()->setFocus();
  QStringList order;
  for (int i = 0; i < 16; ++i) {
    order << QApplication::focusWidget()->objectName();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // A date field while its box is not ticked takes no stop.
  EXPECT_EQ(order, QStringList({"txtHistorySearch", "cboHistoryWhere", "txtHistoryNickname", "chkHistoryFrom",
                                "chkHistoryTo", "lstHistoryResults", "txtHistoryAround", "chkHistoryKeep",
                                "cboHistoryKeepFor", "cmdHistoryDeleteAll", "chkHistoryKeepHere", "cmdHistoryExport",
                                "cmdHistoryDelete", "txtHistorySearch", "cboHistoryWhere", "txtHistoryNickname"}));

  // A ticked one takes Tab through its year, month and day, then on.
  find<QCheckBox>("chkHistoryFrom")->click();
  find<QDateEdit>("dtHistoryFrom")->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 3 && QApplication::focusWidget()->objectName() == "dtHistoryFrom"; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_EQ(QApplication::focusWidget()->objectName(), "chkHistoryTo");
}

TEST(HistoryWindowWithoutStore, SaysNoHistoryIsKeptAndAsksNothing) {
  history::HistorySettings settings;
  qtui::HistoryWindow window(nullptr, settings);
  window.present();
  auto* box = window.findChild<QLineEdit*>(QStringLiteral("txtHistorySearch"));
  EXPECT_FALSE(box->isEnabled());
  EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("lblHistoryStatus"))->text().startsWith("No history"));
}

}  // namespace
}  // namespace yarnek::test
