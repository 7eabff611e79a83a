#pragma once
// Spell checking in a compose box: its misspelt words underlined, and its
// context menu offering, on such a word, the dictionary's suggestions and
// "Add to Dictionary" above the usual entries.

class QPlainTextEdit;

namespace yarnek::qtui {

class SpellChecker;

// `checker` outlives the box.
void offerSpelling(QPlainTextEdit& box, SpellChecker& checker);

}  // namespace yarnek::qtui
