#include "ui/qt/windows/security_lock.h"

#include "ui/qt/naming/named.h"

#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace yarnek::qtui {
namespace {

constexpr int kSide = 16;
constexpr int kMargin = 2;

// Drawn, like the windows' icons, so no image has to travel with the program.
QPixmap lockPicture(qreal scale) {
  QPixmap picture(QSize(kSide, kSide) * scale);
  picture.setDevicePixelRatio(scale);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.6));
  painter.setBrush(Qt::NoBrush);
  QPainterPath shackle;
  shackle.moveTo(4.5, 8);
  shackle.lineTo(4.5, 5.5);
  shackle.arcTo(4.5, 1.5, 7, 7, 180, -180);
  shackle.lineTo(11.5, 8);
  painter.drawPath(shackle);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0xC8, 0x96, 0x1E));
  painter.drawRoundedRect(QRectF(2.5, 7.5, 11, 7.5), 1.5, 1.5);
  painter.setBrush(QColor(0x40, 0x30, 0x10));
  painter.drawEllipse(QPointF(8, 10.6), 1.3, 1.3);
  return picture;
}

// Keeps the lock in its corner when its parent changes size.
class LockPlacer final : public QObject {
 public:
  LockPlacer(QLabel& lock, QWidget& parent) : QObject(&lock), lock_(lock) { parent.installEventFilter(this); }
  void place() {
    const QWidget& parent = *lock_.parentWidget();
    int y = parent.height() - kSide - kMargin;  // the corner a window's buttons leave free
    if (parent.objectName() == QStringLiteral("Stat")) y = (parent.height() - kSide) / 2;
    else if (parent.findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly)) y = kMargin;  // beside the menus
    lock_.setGeometry(parent.width() - kSide - kMargin, y, kSide, kSide);
    lock_.raise();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) place();
    return false;
  }

 private:
  QLabel& lock_;
};

// A tooltip is read as rich text when it looks like it; the host is the user's typing.
QString plainTip(const QString& text) {
  return QStringLiteral("<qt><p style='white-space:pre'>") + text.toHtmlEscaped().replace(u'\n', QStringLiteral("<br>")) +
         QStringLiteral("</p></qt>");
}

}  // namespace

void showSecurityLock(QWidget& window, const std::optional<QString>& description) {
  auto* lock = window.findChild<QLabel*>(QString::fromLatin1(kSecurityLockName));
  if (!description) {
    if (lock) lock->hide();
    return;
  }
  if (!lock) {
    QWidget* statusBar = window.findChild<QWidget*>(QStringLiteral("Stat"));
    QWidget& parent = statusBar ? *statusBar : window;
    lock = named(new QLabel(&parent), QString::fromLatin1(kSecurityLockName));
    lock->setPixmap(lockPicture(window.devicePixelRatioF()));
    lock->setFocusPolicy(Qt::NoFocus);
    lock->setAccessibleName(QStringLiteral("Encrypted connection"));
    (new LockPlacer(*lock, parent))->place();
  }
  lock->setToolTip(plainTip(*description));
  lock->setAccessibleDescription(*description);
  lock->show();
}

}  // namespace yarnek::qtui
