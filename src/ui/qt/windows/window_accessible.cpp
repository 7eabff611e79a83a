#include "ui/qt/windows/window_accessible.h"

#include "ui/qt/windows/panel_status_bar.h"
#include "ui/qt/windows/qt_window.h"

#include <QAccessibleWidget>
#include <QStringList>

namespace yarnek::qtui {
namespace {

// Named by the caption as the title bar shows it, minimized or not (Qt
// would read a minimized window's icon text, which these never set).
class WindowAccessible final : public QAccessibleWidget {
 public:
  explicit WindowAccessible(QtWindowBase* window) : QAccessibleWidget(window, QAccessible::Window) {}

  QString text(QAccessible::Text which) const override {
    if (which == QAccessible::Name) return static_cast<const QtWindowBase*>(widget())->captionText();
    return QAccessibleWidget::text(which);
  }
};

// Named by what its panels show, left to right; the panels stay its
// children, each a label with its own text.
class StatusBarAccessible final : public QAccessibleWidget {
 public:
  explicit StatusBarAccessible(PanelStatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}

  QString text(QAccessible::Text which) const override {
    if (which != QAccessible::Name) return QAccessibleWidget::text(which);
    const auto* bar = static_cast<const PanelStatusBar*>(widget());
    QStringList shown;
    for (int panel = 1; panel <= bar->panelCount(); ++panel) {
      const QString text = bar->panelText(panel);
      if (!text.isEmpty()) shown << text;
    }
    return shown.join(QStringLiteral(", "));
  }
};

QAccessibleInterface* windowsFactory(const QString&, QObject* object) {
  // Neither has a meta-object of its own, so each is known by its C++ type.
  if (auto* window = dynamic_cast<QtWindowBase*>(object)) return new WindowAccessible(window);
  if (auto* bar = dynamic_cast<PanelStatusBar*>(object)) return new StatusBarAccessible(bar);
  return nullptr;
}

}  // namespace

void installWindowAccessibility() {
  static const bool installed = (QAccessible::installFactory(&windowsFactory), true);
  (void)installed;
}

}  // namespace yarnek::qtui
