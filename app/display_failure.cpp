#include "display_failure.h"

#include "command_line.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace yarnek::app {
namespace {

struct Held {
  QtMsgType type;
  QByteArray category;
  QString message;
};

QtMessageHandler previousHandler = nullptr;
std::vector<Held>* held = nullptr;

void writeToStderr(const QString& text) {
  std::fputs(text.toLocal8Bit().constData(), stderr);
  std::fflush(stderr);
}

void passOn(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (previousHandler)
    previousHandler(type, context, message);
  else
    writeToStderr(qFormatLogMessage(type, context, message) + u'\n');
}

void holdOrReport(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) {
    held->push_back({type, QByteArray(context.category ? context.category : ""), message});
    return;
  }
  QStringList said;
  for (const Held& h : *held) said << h.message.trimmed();
  writeToStderr(DisplayFailureReport::explanation(said));
  // Nothing of the half-made application may run down; no crash either.
  std::_Exit(EXIT_FAILURE);
}

}  // namespace

DisplayFailureReport::DisplayFailureReport() {
  held = new std::vector<Held>;
  previousHandler = qInstallMessageHandler(holdOrReport);
}

void DisplayFailureReport::release() {
  if (!installed_) return;
  installed_ = false;
  qInstallMessageHandler(previousHandler);
  for (const Held& h : *held) {
    const QMessageLogContext context(nullptr, 0, nullptr, h.category.isEmpty() ? nullptr : h.category.constData());
    passOn(h.type, context, h.message);
  }
  delete held;
  held = nullptr;
}

QString DisplayFailureReport::explanation(const QStringList& platformSaid) {
  const QString program = QString::fromLatin1(kProgramName);
  QStringList aboutTheDisplay;
  for (const QString& line : platformSaid)
    if (line.contains(QLatin1String("display"), Qt::CaseInsensitive)) aboutTheDisplay << line;
  QString text;
  if (!aboutTheDisplay.isEmpty()) {
    text = program + QStringLiteral(": no display was found (") + aboutTheDisplay.join(QStringLiteral("; ")) +
           QStringLiteral(")");
    text += QStringLiteral(".\nIts windows need a desktop: start it from one, or set DISPLAY (X11) or "
                           "WAYLAND_DISPLAY (Wayland) to one that runs.\n");
  } else {
    text = program + QStringLiteral(": its windows could not be shown");
    if (!platformSaid.isEmpty()) text += QStringLiteral(" (") + platformSaid.join(QStringLiteral("; ")) + u')';
    text += QStringLiteral(".\n");
  }
  text += QStringLiteral("To run it without a display, start it with: ") + program +
          QStringLiteral(" -platform offscreen\n");
  return text;
}

}  // namespace yarnek::app
