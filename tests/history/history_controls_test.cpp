// What the History window asks of the store, on a real file: a search
// narrowed by the user's filters, the lines after a found one, the
// conversations there are, and deleting everything or what is older than
// the user keeps, overwritten on disk.

#include "history/history_export.h"
#include "history_fixture.h"
#include "wait_until.h"

#include <QFile>

#include <sqlite3.h>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

namespace yarnek::test {
namespace {

using history::Conversation;
using history::HistoryQuery;
using history::KeptLine;


constexpr std::int64_t kDay = 24 * 60 * 60 * 1000;
constexpr std::int64_t kFirstDay = 1'800'000'000'000;

QStringList texts(const QList<KeptLine>& lines) {
  QStringList out;
  for (const KeptLine& line : lines) out << line.text;
  return out;
}

class HistoryControls : public HistoryFixture {
 protected:
  QList<Conversation> conversations() {
    std::optional<QList<Conversation>> answer;
    store().conversations([&](QList<Conversation> found) { answer = std::move(found); });
    EXPECT_TRUE(waitUntil([&] { return answer.has_value(); }));
    return answer.value_or(QList<Conversation>{});
  }

  // Opens the store and keeps `lines` of one conversation in a single
  // block, the way a busy room's lines are kept, and in the words index.
  QList<KeptLine> openWithOneBlock(const QList<KeptLine>& lines) {
    // The lines wait together for the commit after this one.
    storage::StoreSettings settings = quickSettings();
    settings.commitInterval = std::chrono::seconds(1);
    open(settings);
    store().append(said(kGames, QStringLiteral("Bob"), kFirstDay, QStringLiteral("first")));
    EXPECT_TRUE(waitUntil([&] { return storedLines() == 1; }));
    for (const KeptLine& line : lines) store().append(line);
    EXPECT_TRUE(waitUntil([&] { return storedLines() == 1 + lines.size(); }));
    EXPECT_EQ(connect().queryInt("SELECT count(*) FROM block"), 2);
    EXPECT_TRUE(waitUntilIndexed());
    return everyLine(lines.first().conversation, 10);
  }
};

struct FilterCase {
  const char* name;
  HistoryQuery query;
  QStringList found;  // newest first
};

class HistoryFilters : public HistoryControls, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(HistoryFilters, NarrowTheSearchToWhatTheUserChose) {
  openWith({said(kLobby, QStringLiteral("Ann"), kFirstDay, QStringLiteral("ferry at nine")),
        said(kGames, QStringLiteral("Bob"), kFirstDay + kDay, QStringLiteral("Ferry game tonight")),
        said(kLobbyThere, QStringLiteral("ann"), kFirstDay + 2 * kDay, QStringLiteral("the ferrywoman")),
        said(kAnn, QStringLiteral("Ann"), kFirstDay + 3 * kDay, QStringLiteral("FERRY missed")),
        said(kLobby, QStringLiteral("Bob"), kFirstDay + 3 * kDay, QStringLiteral("no boats"))});
  EXPECT_EQ(texts(search(GetParam().query)), GetParam().found);
}

HistoryQuery query(QString words) { return HistoryQuery{.words = std::move(words)}; }

HistoryQuery inConversation(const Conversation& conversation) {
  HistoryQuery q = query(QStringLiteral("ferry"));
  q.conversation = conversation;
  return q;
}

HistoryQuery byNickname(const QString& nickname) {
  HistoryQuery q = query(QStringLiteral("ferry"));
  q.nickname = nickname;
  return q;
}

HistoryQuery shown(std::int64_t from, std::int64_t before) {
  HistoryQuery q = query(QStringLiteral("ferry"));
  q.shownFrom = from;
  q.shownBefore = before;
  return q;
}

HistoryQuery everything() {
  HistoryQuery q = inConversation(kLobbyThere);
  q.nickname = QStringLiteral("ANN");
  q.shownFrom = kFirstDay + 2 * kDay;
  q.shownBefore = kFirstDay + 3 * kDay;
  return q;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryFilters,
    ::testing::Values(
        FilterCase{"None", query(QStringLiteral("ferry")),
                   {"Ann: FERRY missed", "ann: the ferrywoman", "Bob: Ferry game tonight", "Ann: ferry at nine"}},
        FilterCase{"ARoomOnItsOwnServer", inConversation(kLobby), {"Ann: ferry at nine"}},
        FilterCase{"APeerNotTheRoomOfTheName", inConversation(kAnn), {"Ann: FERRY missed"}},
        FilterCase{"ANicknameInAnyCase", byNickname(QStringLiteral("ANN")),
                   {"Ann: FERRY missed", "ann: the ferrywoman", "Ann: ferry at nine"}},
        FilterCase{"ANicknameNotItsBeginning", byNickname(QStringLiteral("An")), {}},
        FilterCase{"FromADayOn", shown(kFirstDay + kDay, std::numeric_limits<std::int64_t>::max()),
                   {"Ann: FERRY missed", "ann: the ferrywoman", "Bob: Ferry game tonight"}},
        FilterCase{"BeforeADayOnly", shown(std::numeric_limits<std::int64_t>::min(), kFirstDay + kDay),
                   {"Ann: ferry at nine"}},
        FilterCase{"EveryFilterAtOnce", everything(), {"ann: the ferrywoman"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryControls, PagesForwardFromALineWithoutGapOrOverlapAndSayWhenTheyReachTheEnd) {
  QList<KeptLine> lines;
  for (int n = 0; n < 7; ++n) lines << keptLine(n % 2 ? kLobby : kGames, n);
  openWith(lines);
  const QList<KeptLine> lobby = everyLine(kLobby, 10);  // lines 1, 3, 5
  ASSERT_EQ(lobby.size(), 3);

  const history::HistoryPage first = pageAfter(kLobby, 0, 2);
  EXPECT_EQ(first.lines, lobby.mid(0, 2));
  EXPECT_TRUE(first.hasLater);
  const history::HistoryPage last = pageAfter(kLobby, first.lines.last().id, 2);
  EXPECT_EQ(last.lines, lobby.mid(2));
  EXPECT_FALSE(last.hasLater);
  EXPECT_TRUE(pageAfter(kAnn, 0, 2).lines.isEmpty());
}

TEST_F(HistoryControls, PagesForwardFromALineInsideABlock) {
  QList<KeptLine> lines;
  for (int n = 0; n < 4; ++n) lines << keptLine(kLobby, n);
  const QList<KeptLine> kept = openWithOneBlock(lines);
  ASSERT_EQ(kept.size(), 4);

  const history::HistoryPage first = pageAfter(kLobby, kept[0].id, 2);
  EXPECT_EQ(first.lines, kept.mid(1, 2));
  EXPECT_TRUE(first.hasLater);
  const history::HistoryPage last = pageAfter(kLobby, kept[2].id, 2);
  EXPECT_EQ(last.lines, kept.mid(3));
  EXPECT_FALSE(last.hasLater);
}

TEST_F(HistoryControls, ListsTheConversationsThatHaveLines) {
  openWith({keptLine(kLobby, 1), keptLine(kAnn, 2), keptLine(kLobbyThere, 3), keptLine(kLobby, 4)});
  QList<Conversation> found = conversations();
  const auto byName = [](const Conversation& a, const Conversation& b) {
    return std::tie(a.server, a.kind, a.name) < std::tie(b.server, b.kind, b.name);
  };
  std::sort(found.begin(), found.end(), byName);
  EXPECT_EQ(found, QList<Conversation>({kLobby, kAnn, kLobbyThere}));

  store().forget(kAnn);
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 3; }));
  EXPECT_EQ(conversations().size(), 2);
}

TEST_F(HistoryControls, ForgettingEverythingOverwritesEveryLineAndKeepsWhatComesAfter) {
  KeptLine secret = said(kLobby, QStringLiteral("Ann"), kFirstDay, QStringLiteral("zebracorn"));
  KeptLine other = said(kAnn, QStringLiteral("Ann"), kFirstDay, QStringLiteral("quagmirelike"));
  openWith({secret, other});
  ASSERT_TRUE(waitUntilIndexed());  // the words index holds the words too
  ASSERT_TRUE(folderHolds("zebracorn"));

  store().forgetAll();
  // Given after the forgetting, so kept: under a conversation made again.
  store().append(said(kLobby, QStringLiteral("Bob"), kFirstDay + 1, QStringLiteral("afterwards")));
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 1; }));
  close();
  EXPECT_FALSE(folderHolds("zebracorn"));
  EXPECT_FALSE(folderHolds("quagmirelike"));
  open();
  EXPECT_EQ(texts(everyLine(kLobby, 10)), QStringList({"Bob: afterwards"}));
  EXPECT_EQ(conversations(), QList<Conversation>({kLobby}));
  EXPECT_TRUE(search(QStringLiteral("zebracorn")).isEmpty());
}

// While another copy holds the file, a deletion waits in the writer; what
// the store answers meanwhile already leaves out what it deletes, so the
// user never sees lines just deleted, and keeps every other.
struct WaitingDeletion {
  const char* name;
  std::function<void(history::HistoryStore&)> erase;
  // Whether the conversations it empties are known before it runs: one by
  // time may leave a conversation listed until it is in the file.
  bool emptiedKnown;
};

class HistoryWaitingDeletion : public HistoryControls, public ::testing::WithParamInterface<WaitingDeletion> {};

TEST_P(HistoryWaitingDeletion, IsLeftOutOfEveryAnswerBeforeItIsInTheFile) {
  openWith({said(kLobby, QStringLiteral("Ann"), kFirstDay - 1, QStringLiteral("zebracorn early")),
            said(kAnn, QStringLiteral("Ann"), kFirstDay + 1, QStringLiteral("zebracorn late"))});
  ASSERT_TRUE(waitUntilIndexed());
  const storage::Connection holder = connect();
  ASSERT_EQ(holder.exec("BEGIN IMMEDIATE"), SQLITE_OK);

  GetParam().erase(store());
  const QStringList left = texts(search(QStringLiteral("zebracorn")));
  const QStringList lobby = texts(everyLine(kLobby, 10));
  const QStringList ann = texts(everyLine(kAnn, 10));
  // In no particular order: a list of names is.
  const auto names = [](const QList<Conversation>& found) {
    QStringList all;
    for (const Conversation& c : found) all << c.server + u'/' + c.name;
    all.sort();
    return all;
  };
  const QStringList where = names(conversations());
  EXPECT_EQ(storedLines(), 2) << "the file still holds both lines";
  ASSERT_EQ(holder.exec("COMMIT"), SQLITE_OK);
  close();  // the writer has written the deletion by the time it ends
  open();
  EXPECT_EQ(left, texts(search(QStringLiteral("zebracorn"))));
  EXPECT_EQ(lobby, texts(everyLine(kLobby, 10)));
  EXPECT_EQ(ann, texts(everyLine(kAnn, 10)));
  if (GetParam().emptiedKnown) {
    EXPECT_EQ(where, names(conversations()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HistoryWaitingDeletion,
    ::testing::Values(WaitingDeletion{"OneConversation", [](history::HistoryStore& s) { s.forget(kLobby); }, true},
                      WaitingDeletion{"Everything", [](history::HistoryStore& s) { s.forgetAll(); }, true},
                      WaitingDeletion{"WhatIsOlder", [](history::HistoryStore& s) { s.forgetShownBefore(kFirstDay); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HistoryControls, ForgettingWhatIsOlderOverwritesItAndKeepsTheRest) {
  openWith({said(kLobby, QStringLiteral("Ann"), kFirstDay - 1, QStringLiteral("zebracorn")),
        said(kAnn, QStringLiteral("Ann"), kFirstDay - 1, QStringLiteral("quagmirelike")),
        said(kLobby, QStringLiteral("Ann"), kFirstDay, QStringLiteral("recent"))});
  ASSERT_TRUE(waitUntilIndexed());
  store().forgetShownBefore(kFirstDay);
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 1; }));
  close();
  EXPECT_FALSE(folderHolds("zebracorn"));
  open();
  EXPECT_EQ(texts(everyLine(kLobby, 10)), QStringList({"Ann: recent"}));
  EXPECT_TRUE(everyLine(kAnn, 10).isEmpty());
  EXPECT_EQ(conversations(), QList<Conversation>({kLobby})) << "a conversation left without lines is not listed";
  // The writer still knows the emptied conversation's row: new lines go there.
  store().append(said(kAnn, QStringLiteral("Ann"), kFirstDay + 1, QStringLiteral("again")));
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 2; }));
  EXPECT_EQ(texts(everyLine(kAnn, 10)), QStringList({"Ann: again"}));
}

TEST_F(HistoryControls, ForgettingWhatIsOlderRewritesWhatIsLeftOfABlockItSplits) {
  // Lines of one room on either side of the moment, the clock set back once.
  const QList<KeptLine> kept =
      openWithOneBlock({said(kLobby, QStringLiteral("Ann"), kFirstDay - 2, QStringLiteral("zebracorn")),
                        said(kLobby, QStringLiteral("Ann"), kFirstDay, QStringLiteral("recent")),
                        said(kLobby, QStringLiteral("Ann"), kFirstDay - 1, QStringLiteral("quagmirelike")),
                        said(kLobby, QStringLiteral("Ann"), kFirstDay + 1, QStringLiteral("later"))});
  ASSERT_EQ(kept.size(), 4);
  ASSERT_TRUE(folderHolds("zebracorn"));

  store().forgetShownBefore(kFirstDay);
  ASSERT_TRUE(waitUntil([&] { return storedLines() == 3; }));
  ASSERT_TRUE(waitUntilIndexed());
  close();
  EXPECT_FALSE(folderHolds("zebracorn"));
  EXPECT_FALSE(folderHolds("quagmirelike"));
  open();
  // Each line left keeps its id, and is found once by its words.
  EXPECT_EQ(everyLine(kLobby, 10), QList<KeptLine>({kept[1], kept[3]}));
  EXPECT_EQ(search(QStringLiteral("recent")), QList<KeptLine>({kept[1]}));
  EXPECT_EQ(search(QStringLiteral("later")), QList<KeptLine>({kept[3]}));
  EXPECT_TRUE(search(QStringLiteral("zebracorn")).isEmpty());
  EXPECT_TRUE(search(QStringLiteral("quagmirelike")).isEmpty());
}

class HistoryExport : public HistoryControls {
 protected:
  // Whether the export said it wrote the file.
  bool exportTo(const Conversation& conversation, const QString& path) {
    std::optional<bool> written;
    history::exportConversation(store(), conversation, path, QTimeZone::utc(), [&](bool ok) { written = ok; });
    EXPECT_TRUE(waitUntil([&] { return written.has_value(); }));
    return written.value_or(false);
  }
  QString exportPath() const { return folder() + QStringLiteral("/../Lobby.txt"); }
};

TEST_F(HistoryExport, WritesEveryLineOfTheConversationOldestFirstWithItsDateAndTime) {
  // More lines than a page, so the export reads on page after page.
  constexpr int kLines = 2500;
  QList<KeptLine> lines;
  for (int n = 0; n < kLines; ++n) {
    lines << said(n % 2 ? kLobby : kLobbyThere, QStringLiteral("Ann"), kFirstDay + n * 1000LL, QString::number(n));
  }
  lines[1].text = QStringLiteral("Ann: two\nlines");
  openWith(lines);
  ASSERT_TRUE(exportTo(kLobby, exportPath()));

  QFile file(exportPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList written = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
  ASSERT_EQ(written.size(), kLines / 2 + 1);  // and the last line's end
  // kFirstDay is 2027-01-15 08:00:00 UTC.
  EXPECT_EQ(written[0], "2027-01-15 08:00:01  Ann: two lines");
  EXPECT_EQ(written[1], "2027-01-15 08:00:03  Ann: 3");
  EXPECT_EQ(written[kLines / 2 - 1], "2027-01-15 08:41:39  Ann: 2499");
  EXPECT_EQ(written.last(), "");
  struct stat status {};
  ASSERT_EQ(::stat(QFile::encodeName(exportPath()).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(HistoryExport, SaysSoWhenTheFileCannotBeWritten) {
  openWith({said(kLobby, QStringLiteral("Ann"), kFirstDay, QStringLiteral("hello"))});
  EXPECT_FALSE(exportTo(kLobby, folder() + QStringLiteral("/no such folder/Lobby.txt")));
}

}  // namespace
}  // namespace yarnek::test
