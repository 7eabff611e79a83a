#include "ui/qt/spelling/spelling_menu.h"

#include "ui/qt/spelling/spell_checker.h"
#include "ui/qt/spelling/spell_highlighter.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>

#include <memory>

namespace yarnek::qtui {
namespace {

class SpellingMenu final : public QObject {
 public:
  SpellingMenu(QPlainTextEdit& box, SpellChecker& checker) : QObject(&box), box_(box), checker_(checker) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A right click reaches the box's viewport; the Menu key and Shift+F10
    // reach the box itself.
    if (event->type() != QEvent::ContextMenu || (watched != box_.viewport() && watched != &box_)) return false;
    show(*static_cast<QContextMenuEvent*>(event));
    return true;
  }

 private:
  void show(const QContextMenuEvent& event) {
    const QTextCursor at =
        event.reason() == QContextMenuEvent::Keyboard ? box_.textCursor() : box_.cursorForPosition(event.pos());
    const QTextBlock block = at.block();
    const std::optional<WordRange> misspelt = SpellHighlighter::misspeltWordAt(block, at.positionInBlock());

    const QPointer<QMenu> menu = box_.createStandardContextMenu();
    std::unique_ptr<QMenu> owned(menu.data());
    if (misspelt) {
      const QString word = block.text().mid(misspelt->start, misspelt->length);
      QTextCursor wordCursor(block);
      wordCursor.setPosition(block.position() + int(misspelt->start));
      wordCursor.setPosition(block.position() + int(misspelt->end()), QTextCursor::KeepAnchor);
      QAction* first = menu->actions().value(0);
      for (const QString& suggestion : checker_.suggestions(word)) {
        QAction* replace = new QAction(suggestion, menu);
        replace->setObjectName(QStringLiteral("mnuSpellSuggestion"));
        connect(replace, &QAction::triggered, &box_, [wordCursor, word, suggestion]() mutable {
          if (wordCursor.selectedText() == word) wordCursor.insertText(suggestion);
        });
        menu->insertAction(first, replace);
      }
      QAction* add = new QAction(QStringLiteral("Add to Dictionary"), menu);
      add->setObjectName(QStringLiteral("mnuAddToDictionary"));
      connect(add, &QAction::triggered, &checker_, [this, word] { checker_.addToPersonalWords(word); });
      menu->insertAction(first, add);
      menu->insertSeparator(first);
    }
    menu->exec(event.globalPos());
    if (!menu) owned.release();  // went with the box while it was open
  }

  QPlainTextEdit& box_;
  SpellChecker& checker_;
};

}  // namespace

void offerSpelling(QPlainTextEdit& box, SpellChecker& checker) {
  auto* highlighter = new SpellHighlighter(box.document(), checker);
  QObject::connect(&checker, &SpellChecker::wordsChanged, highlighter, &SpellHighlighter::recheckAll);
  auto* menu = new SpellingMenu(box, checker);
  box.installEventFilter(menu);
  box.viewport()->installEventFilter(menu);
}

}  // namespace yarnek::qtui
