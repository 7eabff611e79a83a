/*
 * Runs the xwininfo tool on a window name and turns its text report into a rectangle. Only a
 * viewable window with all four numbers readable gives a result; a failed run or an incomplete
 * report ends as nullopt.
 */
#include "notification_popup.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

namespace yarnek::e2e {
namespace {

// One of xwininfo's "Label: number" lines.
std::optional<int> field(const QString& report, const QString& label) {
  // The label must start the line and the number must end it: "  Width: 300" gives 300, "Border
  // Width: 300" nothing. A minus sign is allowed because a window can lie partly beyond the
  // screen's left or top edge.
  const QRegularExpression line(QStringLiteral("^\\s*%1:\\s*(-?\\d+)\\s*$").arg(QRegularExpression::escape(label)),
                                QRegularExpression::MultilineOption);
  const QRegularExpressionMatch match = line.match(report);
  if (!match.hasMatch()) return std::nullopt;
  return match.captured(1).toInt();
}

}  // namespace

std::optional<QRect> notificationPopup(const QString& windowName) {
  QProcess xwininfo;
  xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-name"), windowName});
  // waitForFinished also returns false when the program could not be started.
  if (!xwininfo.waitForFinished(2000) || xwininfo.exitStatus() != QProcess::NormalExit || xwininfo.exitCode() != 0)
    return std::nullopt;
  const QString report = QString::fromLocal8Bit(xwininfo.readAllStandardOutput());
  if (!report.contains(QStringLiteral("Map State: IsViewable"))) return std::nullopt;
  const std::optional<int> x = field(report, QStringLiteral("Absolute upper-left X"));
  const std::optional<int> y = field(report, QStringLiteral("Absolute upper-left Y"));
  const std::optional<int> width = field(report, QStringLiteral("Width"));
  const std::optional<int> height = field(report, QStringLiteral("Height"));
  if (!x || !y || !width || !height) return std::nullopt;
  return QRect(*x, *y, *width, *height);
}

}  // namespace yarnek::e2e
