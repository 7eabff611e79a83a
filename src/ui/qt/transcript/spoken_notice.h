#pragma once
// What arrives and what changes, told to a screen reader without taking the
// focus: a line in a transcript, a new status, a conversation that opened
// behind the window in use. Screen readers on this desktop speak an object
// of the notification role as it shows, whatever has the focus (as they do
// a desktop notification), and they have no other way to hear text arrive
// in a window the user is not reading. Each notice is one such object.
//
// Speech is paced across the program: a reader cuts off what it is saying
// for the next notice, so while one is still being spoken (judged by its
// length) what comes meanwhile waits, and is told as one notice when the
// reader is free, every notice's in the order they came. A flood is heard
// as its latest few texts; the rest can be read back where they are shown.

#include <QObject>
#include <QString>
#include <QStringList>

class QAccessibleInterface;
class QWidget;

namespace yarnek::qtui {

class SpokenNotice final : public QObject {
 public:
  enum class Held {
    Each,    // every text waiting is told (the latest few): lines
    Latest,  // only the latest text waiting is told: a status
  };
  // Told from `owner` (a window or a control of one); gone with it.
  SpokenNotice(QWidget* owner, Held held);
  ~SpokenNotice() override;

  // Tells `text`, now if nothing is still being spoken, else when the reader
  // is free. Nothing is told while the screen reader's view is off.
  void say(const QString& text);
  // What the notice last told (its accessible name), and what waits.
  QString told() const { return told_; }
  const QStringList& waiting() const { return waiting_; }

  // How long a notice of `text` holds the reader: about the time it takes
  // to speak.
  static int speakingMs(const QString& text);
  // The most texts a notice tells at once, however many waited.
  static constexpr qsizetype kMostTold = 3;

  // Makes Qt's accessibility present every notice as a notification; once is enough.
  static void install();

 private:
  friend class NoticePacer;
  QWidget& owner() const;
  // Tells what waits, as one text; the time it holds the reader.
  int tellWaiting();

  Held held_;
  QString told_;
  QStringList waiting_;
};

}  // namespace yarnek::qtui
