#pragma once
// Qt ends a program whose display it cannot reach by aborting, with advice
// to reinstall it. While the application object is made, this stands in for
// that: what the platform says is held back, and if the platform cannot
// start, the user reads in plain words that no display was found and how to
// run without one, and the program ends with a failure status (1), not a
// crash. Once the application object stands, what was held back goes on to
// stderr as it would have.

#include <QString>
#include <QStringList>

namespace yarnek::app {

class DisplayFailureReport {
 public:
  DisplayFailureReport();
  ~DisplayFailureReport() { release(); }
  DisplayFailureReport(const DisplayFailureReport&) = delete;
  DisplayFailureReport& operator=(const DisplayFailureReport&) = delete;

  // The application object stands: Qt's messages go their own way again.
  void release();

  // What the user reads when the platform could not start, given what it
  // said on the way there.
  static QString explanation(const QStringList& platformSaid);

 private:
  bool installed_ = true;
};

}  // namespace yarnek::app
