#pragma once
// Whether one line holds every word of a query at a word's beginning, in any
// letter case and with accents aside: the words index finds the blocks that
// hold the words somewhere, this finds the lines among them. Words are what
// the index's tokenizer (unicode61, remove_diacritics 2) makes them: runs of
// letters and digits, folded and without their marks.

#include <QString>
#include <QStringList>

#include <vector>

namespace yarnek::storage {

class LineWords {
 public:
  explicit LineWords(const QString& query);

  bool isEmpty() const { return terms_.empty(); }
  bool matches(const QString& text) const;

 private:
  // Each of the query's words as the tokenizer splits it: its tokens must
  // follow each other in the line, the last one as a beginning.
  std::vector<QStringList> terms_;
};

// The text's words, folded as the index folds them.
QStringList foldedWords(const QString& text);

}  // namespace yarnek::storage
