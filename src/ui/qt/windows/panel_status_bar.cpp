#include "ui/qt/windows/panel_status_bar.h"

#include "ui/qt/windows/window_accessible.h"

#include <QLabel>
#include <QResizeEvent>

namespace yarnek::qtui {

PanelStatusBar::PanelStatusBar(const QList<int>& panelWidths, QWidget* parent) : QWidget(parent) {
  installWindowAccessibility();
  setFocusPolicy(Qt::NoFocus);
  int left = 0;
  for (int width : panelWidths) {
    auto* panel = new QLabel(this);
    panel->setObjectName(QStringLiteral("Panel%1").arg(panels_.size() + 1));
    panel->setTextFormat(Qt::PlainText);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setIndent(3);
    panel->setGeometry(left, 0, width, 0);  // the height follows the bar's
    left += width;
    panels_.append(panel);
  }
}

void PanelStatusBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (QLabel* panel : panels_) panel->resize(panel->width(), height());
}

void PanelStatusBar::setPanelText(int panel, const QString& text) {
  if (panel < 1 || panel > panels_.size()) return;
  panels_[panel - 1]->setText(text);
}

QString PanelStatusBar::panelText(int panel) const {
  if (panel < 1 || panel > panels_.size()) return {};
  return panels_[panel - 1]->text();
}

}  // namespace yarnek::qtui
