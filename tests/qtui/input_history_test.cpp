// Stepping through what was sent from a compose box: newest first, the draft
// given back past the newest, nothing lost to an edit, and a bounded list.

#include "ui/qt/windows/input_history.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

#include <vector>

namespace yarnek::qtui {
namespace {

// What the user does, and for Up and Down what the box shows after the key.
struct Step {
  enum Kind { Send, Type, Up, Down } kind;
  QString text;
};

// A compose box reduced to its text: a send takes the text out, the arrows
// replace it when the history has something to show.
class Box {
 public:
  void run(const Step& step) {
    switch (step.kind) {
      case Step::Send:
        history_.remember(step.text);
        shown_.clear();
        break;
      case Step::Type:
        shown_ = step.text;
        break;
      case Step::Up:
      case Step::Down: {
        const std::optional<QString> next =
            step.kind == Step::Up ? history_.older(shown_) : history_.newer(shown_);
        if (next) shown_ = *next;
        EXPECT_EQ(shown_, step.text);
        break;
      }
    }
  }

 private:
  InputHistory history_;
  QString shown_;
};

TEST(InputHistory, StepsThroughTheSentTextsAndBackToTheDraft) {
  using enum Step::Kind;
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"nothing sent: the arrows leave the box alone", {{Type, "draft"}, {Up, "draft"}, {Down, "draft"}}},
      {"newest first, then Down back to the draft",
       {{Send, "a"}, {Send, "b"}, {Send, "c"}, {Type, "dr"},
        {Up, "c"}, {Up, "b"}, {Up, "a"}, {Down, "b"}, {Down, "c"}, {Down, "dr"}, {Down, "dr"}}},
      {"Up at the oldest stays there", {{Send, "a"}, {Up, "a"}, {Up, "a"}, {Down, ""}}},
      {"Down before any Up does nothing", {{Send, "a"}, {Type, "dr"}, {Down, "dr"}, {Up, "a"}}},
      {"the same text twice in a row is kept once",
       {{Send, "a"}, {Send, "b"}, {Send, "b"}, {Send, "a"}, {Up, "a"}, {Up, "b"}, {Up, "a"}, {Up, "a"}}},
      {"an edited entry keeps the edit while stepping; the draft stays the draft",
       {{Send, "a"}, {Send, "b"}, {Type, "dr"}, {Up, "b"}, {Type, "b edited"},
        {Up, "a"}, {Down, "b edited"}, {Down, "dr"}, {Up, "b edited"}}},
      {"the next send drops the edits, and the entries are as sent",
       {{Send, "a"}, {Send, "b"}, {Up, "b"}, {Type, "b edited"}, {Up, "a"},
        {Send, "c"}, {Up, "c"}, {Up, "b"}, {Up, "a"}}},
      {"a recalled entry sent again becomes the newest",
       {{Send, "a"}, {Send, "b"}, {Up, "b"}, {Up, "a"}, {Send, "a"}, {Up, "a"}, {Up, "b"}, {Up, "a"}}},
      {"a send starts again from the newest with a new draft",
       {{Send, "a"}, {Send, "b"}, {Up, "b"}, {Up, "a"}, {Send, "a!"}, {Type, "next"},
        {Up, "a!"}, {Down, "next"}}},
      {"the draft typed after coming back is the one given back",
       {{Send, "a"}, {Type, "d1"}, {Up, "a"}, {Down, "d1"}, {Type, "d2"}, {Up, "a"}, {Down, "d2"}}},
      {"line breaks come back as sent", {{Send, "one\r\ntwo"}, {Up, "one\r\ntwo"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Box box;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      SCOPED_TRACE(i);
      box.run(c.steps[i]);
    }
  }
}

TEST(InputHistory, KeepsTheLastHundredSends) {
  Box box;
  const int sends = int(InputHistory::kMaxEntries) + 5;
  for (int i = 1; i <= sends; ++i) box.run({Step::Send, QString::number(i)});
  box.run({Step::Type, QStringLiteral("draft")});

  for (int i = sends; i > sends - int(InputHistory::kMaxEntries); --i) box.run({Step::Up, QString::number(i)});
  const QString oldestKept = QString::number(sends - InputHistory::kMaxEntries + 1);
  box.run({Step::Up, oldestKept});
  for (int i = sends - int(InputHistory::kMaxEntries) + 2; i <= sends; ++i) box.run({Step::Down, QString::number(i)});
  box.run({Step::Down, QStringLiteral("draft")});
}

}  // namespace
}  // namespace yarnek::qtui
