#pragma once
// Clicking on a transcript view's text, and what the clicks open: while an
// OpenedUrls lives, every URL the program hands to the desktop to open (for
// the schemes it watches) is recorded here instead of reaching a browser.

#include "ui/qt/transcript/transcript_view.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QUrl>

namespace yarnek::test {

class OpenedUrls final : public QObject {
  Q_OBJECT

 public:
  // http and https, which the transcript opens, and schemes it must never open.
  OpenedUrls();
  ~OpenedUrls() override;
  OpenedUrls(const OpenedUrls&) = delete;
  OpenedUrls& operator=(const OpenedUrls&) = delete;

  const QList<QUrl>& urls() const { return urls_; }

  Q_INVOKABLE void open(const QUrl& url) { urls_.append(url); }

 private:
  QList<QUrl> urls_;
};

// The view takes in new lines, a resize or a scroll once per frame: lets
// events run until it has, and has drawn what it shows, since drawing
// measures lines and may change the scroll range once more. False when it
// did not settle within the time limit.
bool waitUntilSettled(qtui::TranscriptView& view);

// Where a character is drawn on the view's viewport, counting the wrapped
// rows of the lines above it and the scroll position: its middle, and the
// place before it (a press there puts the selection's end before it).
QPoint characterCentre(qtui::TranscriptView& view, qtui::TextPoint at);
QPoint beforeCharacter(qtui::TranscriptView& view, qtui::TextPoint at);

}  // namespace yarnek::test
