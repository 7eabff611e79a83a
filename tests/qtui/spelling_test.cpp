// Spell checking in the compose boxes: the dictionary picked for the user's
// language, the user's own words kept across runs, the marks that follow the
// text as it is edited, the context menu, and no checking in transcripts.

#include "ui/qt/qt_toolkit.h"
#include "ui/qt/spelling/spell_checker.h"
#include "ui/qt/spelling/spell_highlighter.h"
#include "ui/qt/spelling/spelling_menu.h"
#include "ui/qt/windows/keyboard_context_menu.h"

#include "active_window.h"
#include "context_menu.h"
#include "qt_printers.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <gtest/gtest.h>

namespace yarnek::qtui {

inline void PrintTo(const WordRange& range, std::ostream* os) { *os << "{" << range.start << ", " << range.length << "}"; }

namespace {

const QString kSystemFolder = QString::fromUtf16(SpellChecker::kSystemDictionaryFolder);

bool systemHasEnglish() { return QFile::exists(kSystemFolder + QStringLiteral("/en_US.dic")); }

// A dictionary folder holding the system's American English under each of `names`.
void fillFolder(const QString& folder, const QStringList& names) {
  for (const QString& name : names) {
    for (const char* suffix : {".dic", ".aff"}) {
      QFile::copy(kSystemFolder + QStringLiteral("/en_US") + QLatin1String(suffix),
                  folder + u'/' + name + QLatin1String(suffix));
    }
  }
}

class Spelling : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!systemHasEnglish()) GTEST_SKIP() << "hunspell-en-us is not installed (scripts/setup installs it)";
    checker_ = SpellChecker::load(QLocale(QStringLiteral("en_US")), kSystemFolder, wordsFile());
    ASSERT_NE(checker_, nullptr);
  }
  QString wordsFile() const { return home_.filePath(QStringLiteral("Spelling Words.txt")); }
  SpellChecker& checker() { return *checker_; }

 private:
  QTemporaryDir home_;
  std::unique_ptr<SpellChecker> checker_;
};

TEST(SpellingDictionary, TheUsersLanguageElseAnotherOfTheLanguageElseAmericanEnglishElseNone) {
  if (!systemHasEnglish()) GTEST_SKIP() << "hunspell-en-us is not installed (scripts/setup installs it)";
  const struct {
    const char* locale;
    QStringList installed;
    const char* picked;  // "" for no checker
  } cases[] = {
      {"de_DE", {"en_US", "de_DE", "de_AT"}, "de_DE"},
      {"de_CH", {"en_US", "de_AT"}, "de_AT"},
      {"fr_FR", {"en_US", "de_DE"}, "en_US"},
      {"C", {"en_US"}, "en_US"},
      {"fr_FR", {"de_DE"}, ""},
      {"en_US", {}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.locale) + " with " + c.installed.join(u' ').toStdString());
    QTemporaryDir folder;
    fillFolder(folder.path(), c.installed);
    const auto checker = SpellChecker::load(QLocale(QLatin1String(c.locale)), folder.path(),
                                            folder.filePath(QStringLiteral("words.txt")));
    EXPECT_EQ(checker ? checker->dictionaryName() : QString(), QLatin1String(c.picked));
  }
}

TEST_F(Spelling, WordsSuggestionsAndTheUsersOwnWordsKeptForTheNextRun) {
  EXPECT_TRUE(checker().isCorrect(QStringLiteral("message")));
  EXPECT_FALSE(checker().isCorrect(QStringLiteral("recieve")));
  EXPECT_TRUE(checker().suggestions(QStringLiteral("recieve")).contains(QStringLiteral("receive")));

  EXPECT_FALSE(checker().isCorrect(QStringLiteral("Yarnek")));
  checker().addToPersonalWords(QStringLiteral("Yarnek"));
  EXPECT_TRUE(checker().isCorrect(QStringLiteral("Yarnek")));
  const auto nextRun = SpellChecker::load(QLocale(QStringLiteral("en_US")), kSystemFolder, wordsFile());
  ASSERT_NE(nextRun, nullptr);
  EXPECT_TRUE(nextRun->isCorrect(QStringLiteral("Yarnek")));
}

QList<WordRange> marksOf(const QPlainTextEdit& box) { return SpellHighlighter::misspeltWords(box.document()->firstBlock()); }

// The marks that an edit leaves are those of the text checked afresh,
// wherever the edit lands and whatever it does to the words around it.
TEST_F(Spelling, MarksAfterEachEditAreThoseOfTheWholeTextCheckedAfresh) {
  QPlainTextEdit box;
  offerSpelling(box, checker());
  struct Edit {
    const char* what;
    int position;  // -1: the end
    int remove;
    const char* insert;
  };
  const Edit edits[] = {
      {"typing a word", -1, 0, "I recieve"},
      {"a blank and more", -1, 0, " teh mesage, fine"},
      {"a letter ending a word", 12, 0, "x"},
      {"a letter mending a word", 11, 2, "e"},
      {"a word split by a blank", 4, 0, " "},
      {"a blank taken away", 4, 1, ""},
      {"a word pasted before the rest", 0, 0, "helo "},
      {"a whole stretch replaced", 2, 12, "recieved wel"},
      {"everything deleted", 0, -1, ""},
      {"an address, a number and a nickname", -1, 0, "see www.exampel.com at 10pm, r2d2 and (teh)"},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    QTextCursor cursor(box.document());
    const int end = box.document()->characterCount() - 1;
    cursor.setPosition(e.position < 0 ? end : e.position);
    cursor.setPosition(e.remove < 0 ? end : std::min(end, cursor.position() + e.remove), QTextCursor::KeepAnchor);
    cursor.insertText(QString::fromUtf8(e.insert));

    QPlainTextEdit fresh;
    fresh.setPlainText(box.toPlainText());
    offerSpelling(fresh, checker());
    QCoreApplication::processEvents();  // a highlighter given a full document marks it soon after
    EXPECT_EQ(marksOf(box), marksOf(fresh)) << box.toPlainText().toStdString();
  }
  EXPECT_EQ(marksOf(box), (QList<WordRange>{{39, 3}})) << "teh, not the address";
}

TEST_F(Spelling, TheContextMenuOffersSuggestionsAndAddsToTheDictionary) {
  QPlainTextEdit box;
  box.resize(400, 60);
  offerSpelling(box, checker());
  box.setPlainText(QStringLiteral("we recieve Zorbl"));
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));

  const auto rightClickOn = [&](int position, const QString& entry) {
    QTextCursor at(box.document());
    at.setPosition(position);
    return test::pickInContextMenu(*box.viewport(), box.cursorRect(at).center(), entry);
  };

  // The first suggestion stands first in the menu.
  EXPECT_TRUE(rightClickOn(5, QStringLiteral("mnuSpellSuggestion")));
  EXPECT_EQ(box.toPlainText(), QStringLiteral("we receive Zorbl"));
  EXPECT_EQ(marksOf(box), (QList<WordRange>{{11, 5}}));

  EXPECT_TRUE(rightClickOn(13, QStringLiteral("mnuAddToDictionary")));
  EXPECT_EQ(marksOf(box), QList<WordRange>());
  QFile words(wordsFile());
  ASSERT_TRUE(words.open(QIODevice::ReadOnly));
  EXPECT_EQ(words.readAll(), "Zorbl\n");

  // A word spelt right has no suggestions, only the usual entries.
  EXPECT_FALSE(rightClickOn(1, QStringLiteral("mnuAddToDictionary")));
}

// From the keyboard the menu is the one a right click opens on the word at
// the caret, its first entry active: on a misspelt word the first
// suggestion (Enter takes it), else the box's own first entry; "Add to
// Dictionary" is a Down away. (A word spelt right, selected: Cut is the
// first entry the keyboard can pick, Undo having nothing to undo.)
TEST_F(Spelling, ShiftF10AndTheMenuKeyOpenTheSpellingMenuAtTheCaret) {
  installKeyboardContextMenus();
  const struct {
    const char* what;
    test::MenuKey key;
    int anchor;
    int caret;
    bool pick;
    QString firstEntry;
    QString textAfter;
  } cases[] = {
      {"Shift+F10 on a misspelt word", test::MenuKey::ShiftF10, 5, 5, true, QStringLiteral("mnuSpellSuggestion"),
       QStringLiteral("we receive it")},
      {"Menu on a misspelt word", test::MenuKey::Menu, 10, 10, true, QStringLiteral("mnuSpellSuggestion"),
       QStringLiteral("we receive it")},
      {"Shift+F10 on a word spelt right", test::MenuKey::ShiftF10, 11, 13, false, QStringLiteral("edit-cut"),
       QStringLiteral("we recieve it")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QPlainTextEdit box;
    box.resize(400, 60);
    offerSpelling(box, checker());
    box.setPlainText(QStringLiteral("we recieve it"));
    box.show();
    ASSERT_TRUE(test::waitForActiveWindow(&box));
    QTextCursor caret = box.textCursor();
    caret.setPosition(c.anchor);
    caret.setPosition(c.caret, QTextCursor::KeepAnchor);
    box.setTextCursor(caret);
    box.setFocus();
    EXPECT_EQ(test::activeEntryOfKeyboardMenu(box, c.key, c.pick), c.firstEntry);
    EXPECT_EQ(box.toPlainText(), c.textAfter);
  }
}

// Only what the user composes is checked; the transcripts never are.
TEST(SpellingInTheWindows, OnlyTheComposeBoxesAreChecked) {
  if (!systemHasEnglish()) GTEST_SKIP() << "hunspell-en-us is not installed (scripts/setup installs it)";
  QTemporaryDir home;
  QtToolkit toolkit;
  toolkit.setFolders(home.path(), home.path());
  struct NoEvents : ui::MessageWindowEvents {
    void sendClicked() override {}
    void sendBoxChanged() override {}
    void sendBoxKeyDown(int&, int) override {}
    void closed() override {}
  } events;
  for (ui::Window* view : {static_cast<ui::Window*>(&toolkit.chatWindow()),
                           static_cast<ui::Window*>(&toolkit.loadMessageWindow(events))}) {
    auto* window = dynamic_cast<QWidget*>(view);
    const QList<SpellHighlighter*> highlighters = window->findChildren<SpellHighlighter*>();
    ASSERT_EQ(highlighters.size(), 1) << window->objectName().toStdString();
    EXPECT_EQ(highlighters[0]->document(), window->findChild<QPlainTextEdit*>(QStringLiteral("txtSend"))->document());
  }
}

}  // namespace
}  // namespace yarnek::qtui
