// What reaches a screen reader unasked, without the focus moving: the text
// a transcript gains, the lines spoken as they arrive (a flood as a few
// events and its latest lines), a status the user waits on, and a window
// that opens behind the one in use.

#include "accessibility_bus.h"
#include "chat/transcript_writers.h"
#include "ui/qt/qt_toolkit.h"
#include "ui/qt/transcript/spoken_notice.h"
#include "ui/qt/transcript/transcript_view.h"
#include "wait_until.h"

#include <QAccessible>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>

namespace yarnek::qtui {
namespace {

using namespace std::chrono_literals;

// Long enough for every notice waiting before to have been spoken.
constexpr std::chrono::milliseconds kSpeechWait = 20s;

// A screen reader's view of the program: the text inserted into each
// transcript as it is told, and every notice that shows, with its text.
class Listener {
 public:
  Listener() {
    current() = this;
    previous_ = QAccessible::installUpdateHandler(&hear);
  }
  ~Listener() {
    QAccessible::installUpdateHandler(previous_);
    current() = nullptr;
  }

  bool listening() { return AccessibilityBus::listening(); }

  int inserts = 0;
  QString copy;  // the reader's copy of the transcript, from what it was told
  QStringList spoken;

 private:
  static Listener*& current() {
    static Listener* listener = nullptr;
    return listener;
  }
  static void hear(QAccessibleEvent* event) {
    Listener* self = current();
    if (!self) return;
    if (event->type() == QAccessible::TextInserted) {
      const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
      ++self->inserts;
      self->copy.insert(inserted->changePosition(), inserted->textInserted());
    } else if (event->type() == QAccessible::ObjectShow) {
      QAccessibleInterface* shown = event->accessibleInterface();
      if (shown && shown->role() == QAccessible::Notification) self->spoken << shown->text(QAccessible::Name);
    }
  }

  AccessibilityBus bus_;
  QAccessible::UpdateHandler previous_ = nullptr;
};

// Waits out what earlier tests left to be spoken, so each test hears its own.
void letEarlierNoticesBeSpoken(const QObject& owner) {
  auto* probe = new SpokenNotice(const_cast<QWidget*>(static_cast<const QWidget*>(&owner)), SpokenNotice::Held::Each);
  probe->say(QStringLiteral("."));
  ASSERT_TRUE(test::waitUntil([&] { return probe->waiting().isEmpty(); }, kSpeechWait));
  delete probe;
}

// Each case writes into a transcript as the windows do, in one turn of the
// event loop (as one packet is handled); the reader is told the text once,
// and hears the lines finished, the blank ones left out.
TEST(Announcements, WhatATranscriptGainsIsToldOnceAndItsFinishedLinesSpoken) {
  Listener listener;
  ASSERT_TRUE(listener.listening()) << "Qt's accessibility did not come on";
  const struct {
    const char* name;
    void (*write)(TranscriptView&);
    QStringList spoken;
  } cases[] = {
      {"a room line", [](TranscriptView& v) { AddChatLine(v, QStringLiteral("Ann"), QStringLiteral("hi"), false); },
       {QStringLiteral("Ann: hi")}},
      {"a banner with its blank lines",
       [](TranscriptView& v) { AddRoomBanner(v, QStringLiteral("Lobby"), QStringLiteral("Welcome")); },
       {QStringLiteral("You have entered \"Lobby\". Welcome")}},
      {"a line not finished yet", [](TranscriptView& v) { v.setSelText(QStringLiteral("Ann: ")); }, {}},
      {"three lines at once",
       [](TranscriptView& v) {
         for (const char* nick : {"Ann", "Bob", "Cy"}) AddChatLine(v, QString::fromLatin1(nick), QStringLiteral("yo"), false);
       },
       {QStringLiteral("Ann: yo\nBob: yo\nCy: yo")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TranscriptView view;
    letEarlierNoticesBeSpoken(view);
    listener.inserts = 0;
    listener.copy.clear();
    listener.spoken.clear();
    c.write(view);
    ASSERT_TRUE(test::waitUntil([&] { return listener.copy == view.text(); }));
    EXPECT_EQ(listener.inserts, 1);
    if (!c.spoken.isEmpty())
      ASSERT_TRUE(test::waitUntil([&] { return !listener.spoken.isEmpty(); }, kSpeechWait));
    else
      ASSERT_TRUE(test::letPendingEventsRun());
    EXPECT_EQ(listener.spoken, c.spoken);
  }
}

// The text a transcript starts over with is not news: it is not spoken, and
// the lines before and after it are (told as one, coming in one turn).
TEST(Announcements, ATranscriptsReplacedTextIsNotSpoken) {
  Listener listener;
  ASSERT_TRUE(listener.listening());
  TranscriptView view;
  letEarlierNoticesBeSpoken(view);
  listener.spoken.clear();
  AddChatLine(view, QStringLiteral("Ann"), QStringLiteral("first"), false);
  view.setText(QStringLiteral("kept\r\nlines\r\n"));
  AddChatLine(view, QStringLiteral("Bob"), QStringLiteral("after"), false);
  ASSERT_TRUE(test::waitUntil([&] { return !listener.spoken.isEmpty(); }, kSpeechWait));
  EXPECT_EQ(listener.spoken, QStringList{QStringLiteral("Ann: first\nBob: after")});
}

// Lines faster than anyone listens: the reader's copy stays whole from a
// handful of events, one a line at the most, and it speaks the latest lines
// of each burst once it is free, not every line.
TEST(Announcements, AFloodReachesAReaderAsFewEventsAndItsLatestLines) {
  Listener listener;
  ASSERT_TRUE(listener.listening());
  TranscriptView view;
  view.resize(300, 200);
  view.show();
  letEarlierNoticesBeSpoken(view);
  listener.inserts = 0;
  listener.copy.clear();
  listener.spoken.clear();

  constexpr int kLines = 10'000;
  for (int line = 1; line <= kLines; ++line) {
    AddChatLine(view, QStringLiteral("Ann"), QString::number(line), false);
    if (line % 1000 == 0) {
      ASSERT_TRUE(test::letPendingEventsRun());  // more packets, later
    }
  }
  ASSERT_TRUE(test::waitUntil([&] { return listener.copy == view.text(); }));
  EXPECT_LE(listener.inserts, 10 + 1);
  // What comes while the reader speaks waits, and is then spoken as one
  // notice, the latest lines only.
  const QString last = QStringLiteral("Ann: 9998\nAnn: 9999\nAnn: 10000");
  ASSERT_TRUE(test::waitUntil([&] { return listener.spoken.contains(last); }, kSpeechWait));
  EXPECT_EQ(listener.spoken.back(), last);
  EXPECT_LE(listener.spoken.size(), 10);
  for (const QString& notice : listener.spoken) EXPECT_LE(notice.count(u'\n'), SpokenNotice::kMostTold - 1) << notice.toStdString();
}

// A status announced while its window shows is spoken, the latest of those
// that came while the reader was busy; one only set (a clock, what follows
// a line already heard) is not, nor one that did not change or that no one
// could see.
TEST(Announcements, AStatusIsSpokenWhenItIsNewsAndShows) {
  Listener listener;
  ASSERT_TRUE(listener.listening());
  QtToolkit toolkit;
  ui::LoginView& login = toolkit.loginWindow();
  ui::StatusBar& status = login.stat();
  auto& window = dynamic_cast<QWidget&>(login);

  status.announcePanelText(1, QStringLiteral("hidden"));
  login.show();
  ASSERT_TRUE(test::waitUntil([&] { return window.isVisible(); }));
  letEarlierNoticesBeSpoken(window);
  listener.spoken.clear();

  status.announcePanelText(1, QStringLiteral("Connecting"));
  status.setPanelText(2, QStringLiteral("12:00"));
  ASSERT_TRUE(test::waitUntil([&] { return !listener.spoken.isEmpty(); }, kSpeechWait));
  // While "Connecting" is being spoken:
  status.announcePanelText(1, QStringLiteral("Connecting"));
  status.announcePanelText(1, QStringLiteral("Connected"));
  status.announcePanelText(1, QStringLiteral("Connection Error"));
  ASSERT_TRUE(test::waitUntil([&] { return listener.spoken.contains(QStringLiteral("Connection Error")); }, kSpeechWait));
  ASSERT_TRUE(test::letPendingEventsRun());
  EXPECT_EQ(listener.spoken, (QStringList{QStringLiteral("Connecting"), QStringLiteral("Connection Error")}));
  EXPECT_EQ(status.panelText(1), QStringLiteral("Connection Error"));
}

// A conversation that opens behind the window in use says whose it is; one
// that opens in front is heard as the reader follows the focus to it.
TEST(Announcements, AConversationOpenedBehindTheWindowInUseIsSpokenByItsTitle) {
  Listener listener;
  ASSERT_TRUE(listener.listening());
  struct Events : ui::MessageWindowEvents {
    void sendClicked() override {}
    void sendBoxChanged() override {}
    void sendBoxKeyDown(int&, int) override {}
    void closed() override {}
  } events;
  QtToolkit toolkit;
  ui::MessageView& behind = toolkit.loadMessageWindow(events);
  ui::MessageView& inFront = toolkit.loadMessageWindow(events);
  behind.setCaption(QStringLiteral("ann"));
  inFront.setCaption(QStringLiteral("bob"));
  letEarlierNoticesBeSpoken(dynamic_cast<QWidget&>(behind));
  listener.spoken.clear();

  inFront.show();
  behind.showWithoutActivating();
  behind.showWithoutActivating();  // already open: not news again
  ASSERT_TRUE(test::waitUntil([&] { return !listener.spoken.isEmpty(); }, kSpeechWait));
  ASSERT_TRUE(test::letPendingEventsRun());
  EXPECT_EQ(listener.spoken, QStringList{QStringLiteral("ann")});
}

}  // namespace
}  // namespace yarnek::qtui
