#pragma once
// A status bar of fixed-width panels laid left to right; a panel that runs
// past the window's edge is cut off there, as designed. A text announced
// while the bar shows is spoken by a screen reader, the latest of those that
// come faster than it speaks.

#include "ui/controls.h"

#include <QList>
#include <QWidget>

class QLabel;

namespace yarnek::qtui {
class SpokenNotice;
}

namespace yarnek::qtui {

class PanelStatusBar final : public QWidget, public ui::StatusBar {
 public:
  // Panel widths in pixels.
  PanelStatusBar(const QList<int>& panelWidths, QWidget* parent = nullptr);

  void setPanelText(int panel, const QString& text) override;
  QString panelText(int panel) const override;
  void announcePanelText(int panel, const QString& text) override;
  int panelCount() const { return int(panels_.size()); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QList<QLabel*> panels_;
  SpokenNotice* news_ = nullptr;  // made when first needed
};

}  // namespace yarnek::qtui
