#include "ui/qt/spelling/spell_checker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <hunspell.hxx>

namespace yarnek::qtui {
namespace {

constexpr qsizetype kMostSuggestions = 6;

QString dictionaryFor(const QLocale& locale, const QDir& folder) {
  const auto exists = [&](const QString& name) {
    return folder.exists(name + QStringLiteral(".dic")) && folder.exists(name + QStringLiteral(".aff"));
  };
  const QString name = locale.name();  // "de_DE"
  if (exists(name)) return name;
  const QString language = name.section(u'_', 0, 0);
  const QStringList sameLanguage =
      folder.entryList({language + QStringLiteral("_*.dic")}, QDir::Files, QDir::Name);
  for (const QString& file : sameLanguage) {
    const QString candidate = QFileInfo(file).completeBaseName();
    if (exists(candidate)) return candidate;
  }
  const QString fallback = QStringLiteral("en_US");
  return exists(fallback) ? fallback : QString();
}

// The dictionary's own name for its encoding ("UTF-8", "ISO8859-1"), as Qt knows it.
QStringConverter::Encoding encodingOf(Hunspell& hunspell) {
  const QString name = QString::fromLatin1(hunspell.get_dict_encoding()).remove(u'-').toUpper();
  if (name == QLatin1String("ISO88591")) return QStringConverter::Latin1;
  return QStringConverter::Utf8;
}

}  // namespace

std::unique_ptr<SpellChecker> SpellChecker::load(const QLocale& locale, const QString& dictionaryFolder,
                                                 const QString& personalWordsFile) {
  const QDir folder(dictionaryFolder);
  const QString name = dictionaryFor(locale, folder);
  if (name.isEmpty()) return nullptr;
  const QByteArray aff = QFile::encodeName(folder.filePath(name + QStringLiteral(".aff")));
  const QByteArray dic = QFile::encodeName(folder.filePath(name + QStringLiteral(".dic")));
  auto hunspell = std::make_unique<Hunspell>(aff.constData(), dic.constData());
  std::unique_ptr<SpellChecker> checker(new SpellChecker(std::move(hunspell), name, personalWordsFile));

  QFile personal(personalWordsFile);
  if (personal.open(QIODevice::ReadOnly | QIODevice::Text)) {
    for (const QByteArray& line : personal.readAll().split('\n')) {
      const QString word = QString::fromUtf8(line).trimmed();
      if (!word.isEmpty()) checker->hunspell_->add(checker->encoded(word));
    }
  }
  return checker;
}

SpellChecker::SpellChecker(std::unique_ptr<Hunspell> hunspell, QString dictionaryName, QString personalWordsFile)
    : hunspell_(std::move(hunspell)),
      dictionaryName_(std::move(dictionaryName)),
      personalWordsFile_(std::move(personalWordsFile)),
      encoder_(encodingOf(*hunspell_)),
      decoder_(encodingOf(*hunspell_)) {}

SpellChecker::~SpellChecker() = default;

std::string SpellChecker::encoded(const QString& word) {
  const QByteArray bytes = encoder_.encode(word);
  return std::string(bytes.constData(), std::size_t(bytes.size()));
}

bool SpellChecker::isCorrect(const QString& word) {
  const auto cached = known_.constFind(word);
  if (cached != known_.constEnd()) return *cached;
  const bool correct = hunspell_->spell(encoded(word));
  known_.insert(word, correct);
  return correct;
}

QStringList SpellChecker::suggestions(const QString& word) {
  QStringList found;
  for (const std::string& suggestion : hunspell_->suggest(encoded(word))) {
    found << decoder_.decode(QByteArrayView(suggestion.data(), qsizetype(suggestion.size())));
    if (found.size() == kMostSuggestions) break;
  }
  return found;
}

void SpellChecker::addToPersonalWords(const QString& word) {
  hunspell_->add(encoded(word));
  known_.insert(word, true);
  QDir().mkpath(QFileInfo(personalWordsFile_).absolutePath());
  QFile personal(personalWordsFile_);
  if (personal.open(QIODevice::Append | QIODevice::Text)) personal.write(word.toUtf8() + '\n');
  emit wordsChanged();
}

}  // namespace yarnek::qtui
