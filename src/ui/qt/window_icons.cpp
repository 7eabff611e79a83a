#include "ui/qt/window_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace yarnek::qtui {
namespace {

// A rounded bubble with a tail at its lower left, in a 32 x 32 design square.
QPainterPath bubble(const QRectF& body) {
  QPainterPath path;
  path.addRoundedRect(body, body.height() * 0.3, body.height() * 0.3);
  QPainterPath tail;
  const QPointF root(body.left() + body.width() * 0.25, body.bottom() - 1);
  tail.moveTo(root);
  tail.lineTo(body.left() + body.width() * 0.12, body.bottom() + body.height() * 0.35);
  tail.lineTo(root.x() + body.width() * 0.22, root.y());
  tail.closeSubpath();
  return path.united(tail);
}

void drawBubble(QPainter& p, const QRectF& body, const QColor& fill) {
  p.setPen(QPen(fill.darker(160), 1.5));
  p.setBrush(fill);
  p.drawPath(bubble(body));
}

void drawDots(QPainter& p, const QRectF& body) {
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  const double r = body.height() * 0.1;
  for (int i = 0; i < 3; ++i) {
    const QPointF centre(body.left() + body.width() * (0.3 + 0.2 * i), body.center().y());
    p.drawEllipse(centre, r, r);
  }
}

template <class Paint>
QIcon drawnIcon(Paint paint) {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);
    paint(p);
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

QIcon applicationIcon() {
  return drawnIcon([](QPainter& p) {
    const QRectF body(2, 4, 28, 18);
    drawBubble(p, body, QColor(0x1e, 0x6f, 0xd9));
    drawDots(p, body);
  });
}

QIcon conversationIcon() {
  return drawnIcon([](QPainter& p) {
    const QRectF back(10, 2, 20, 13);
    drawBubble(p, back, QColor(0x2e, 0xa0, 0x43));
    const QRectF front(2, 11, 22, 14);
    drawBubble(p, front, QColor(0xe8, 0x8a, 0x1a));
    drawDots(p, front);
  });
}

}  // namespace yarnek::qtui
