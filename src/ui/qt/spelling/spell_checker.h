#pragma once
// Spelling for the compose boxes: one Hunspell dictionary, in the user's
// language where one is installed, else American English, and the user's own
// words, kept one a line in a file of the user's data folder. Where no
// dictionary is installed there is no checker at all, and nothing is said.

#include <QObject>
#include <QHash>
#include <QLocale>
#include <QString>
#include <QStringConverter>
#include <QStringList>

#include <memory>

class Hunspell;

namespace yarnek::qtui {

class SpellChecker final : public QObject {
  Q_OBJECT

 public:
  // Where Debian's hunspell-* packages put their dictionaries.
  static constexpr char16_t kSystemDictionaryFolder[] = u"/usr/share/hunspell";

  // The dictionary for `locale` in `dictionaryFolder` (its name, "de_DE", else
  // any of its language, "de_AT"), else en_US; nullptr if none is there.
  static std::unique_ptr<SpellChecker> load(const QLocale& locale, const QString& dictionaryFolder,
                                            const QString& personalWordsFile);
  ~SpellChecker() override;

  QString dictionaryName() const { return dictionaryName_; }
  bool isCorrect(const QString& word);
  QStringList suggestions(const QString& word);
  // Takes the word as correct from now on, in this run and the next ones.
  void addToPersonalWords(const QString& word);

 signals:
  // The user's own words changed: what was marked may be right now.
  void wordsChanged();

 private:
  SpellChecker(std::unique_ptr<Hunspell> hunspell, QString dictionaryName, QString personalWordsFile);
  std::string encoded(const QString& word);

  std::unique_ptr<Hunspell> hunspell_;
  QString dictionaryName_;
  QString personalWordsFile_;
  QStringEncoder encoder_;
  QStringDecoder decoder_;
  // A word looked up once is not looked up again: typing re-checks the words around the caret often.
  QHash<QString, bool> known_;
};

}  // namespace yarnek::qtui
