#include "ui/qt/storage/line_words.h"

#include <QRegularExpression>

namespace yarnek::storage {

QStringList foldedWords(const QString& text) {
  QStringList words;
  QString word;
  const auto finish = [&] {
    if (!word.isEmpty()) words << word.normalized(QString::NormalizationForm_C);
    word.clear();
  };
  for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
    if (c.category() == QChar::Mark_NonSpacing) continue;  // an accent, dropped as the index drops it
    if (c.isLetterOrNumber()) {
      word += c.toCaseFolded();
    } else {
      finish();
    }
  }
  finish();
  return words;
}

LineWords::LineWords(const QString& query) {
  static const QRegularExpression kSpace(QStringLiteral("\\s+"));
  for (const QString& word : query.split(kSpace, Qt::SkipEmptyParts)) {
    QStringList tokens = foldedWords(word);
    if (!tokens.isEmpty()) terms_.push_back(std::move(tokens));
  }
}

bool LineWords::matches(const QString& text) const {
  const QStringList words = foldedWords(text);
  for (const QStringList& term : terms_) {
    bool found = false;
    for (qsizetype at = 0; !found && at + term.size() <= words.size(); ++at) {
      found = true;
      for (qsizetype i = 0; found && i < term.size(); ++i) {
        const bool last = i + 1 == term.size();
        found = last ? words[at + i].startsWith(term[i]) : words[at + i] == term[i];
      }
    }
    if (!found) return false;
  }
  return true;
}

}  // namespace yarnek::storage
