#include "ui/qt/windows/panel_status_bar.h"

#include "ui/qt/transcript/spoken_notice.h"
#include "ui/qt/windows/window_accessible.h"

#include <QAccessible>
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
  QLabel* shown = panels_[panel - 1];
  if (shown->text() == text) return;
  shown->setText(text);
  // The bar is named by what its panels show, which a reader may keep.
  QAccessibleEvent renamed(this, QAccessible::NameChanged);
  QAccessible::updateAccessibility(&renamed);
}

void PanelStatusBar::announcePanelText(int panel, const QString& text) {
  if (panel < 1 || panel > panels_.size() || panelText(panel) == text) return;
  setPanelText(panel, text);
  if (!isVisible()) return;
  if (!news_) news_ = new SpokenNotice(this, SpokenNotice::Held::Latest);
  news_->say(text);
}

QString PanelStatusBar::panelText(int panel) const {
  if (panel < 1 || panel > panels_.size()) return {};
  return panels_[panel - 1]->text();
}

}  // namespace yarnek::qtui
