#include "ui/qt/windows/window_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>
#include <memory>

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

void drawBubble(QPainter& p, const QPainterPath& shape, const QColor& fill) {
  p.setPen(QPen(fill.darker(160), 1.5));
  p.setBrush(fill);
  p.drawPath(shape);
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

constexpr std::array kSizes = {16, 24, 32, 48, 64};

// Paints one icon in the 32 x 32 design square.
using DesignPainter = void (*)(QPainter&);

// The icon's pixmaps are drawn the first time anything asks for them, all
// sizes at once, instead of while the program starts: on the offscreen
// platform nothing ever asks, and on X11 they are drawn once, when the first
// window is mapped, for every window and the application alike. The pixmaps
// and their selection, scaling and disabled look are those of a QIcon
// holding the five drawn sizes.
class DrawnIconEngine final : public QIconEngine {
 public:
  // Icons made from one slot share one drawing while any of them lives.
  DrawnIconEngine(DesignPainter paint, std::weak_ptr<QIcon>& slot) : paint_(paint), drawn_(slot.lock()) {
    if (!drawn_) slot = drawn_ = std::make_shared<QIcon>();
  }

  QIconEngine* clone() const override { return new DrawnIconEngine(*this); }
  QString key() const override { return QStringLiteral("yarnek-drawn"); }

  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    // Known without drawing: what the drawn icon would list.
    if (!drawn_->isNull()) return drawn_->availableSizes(mode, state);
    QList<QSize> sizes;
    if (mode == QIcon::Normal && state == QIcon::Off)
      for (int size : kSizes) sizes.append(QSize(size, size));
    return sizes;
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return drawn().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return drawn().pixmap(size, mode, state);
  }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    drawn().paint(painter, rect, Qt::AlignCenter, mode, state);
  }

 private:
  const QIcon& drawn() {
    if (drawn_->isNull()) {
      for (int size : kSizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        paint_(p);
        p.end();
        drawn_->addPixmap(pixmap);
      }
    }
    return *drawn_;
  }

  DesignPainter paint_;
  std::shared_ptr<QIcon> drawn_;
};

QIcon drawnIcon(DesignPainter paint, std::weak_ptr<QIcon>& slot) { return QIcon(new DrawnIconEngine(paint, slot)); }

}  // namespace

QIcon applicationIcon() {
  static std::weak_ptr<QIcon> drawing;
  return drawnIcon([](QPainter& p) {
    const QRectF body(2, 4, 28, 18);
    static const QPainterPath shape = bubble(body);
    drawBubble(p, shape, QColor(0x1e, 0x6f, 0xd9));
    drawDots(p, body);
  }, drawing);
}

QIcon conversationIcon() {
  static std::weak_ptr<QIcon> drawing;
  return drawnIcon([](QPainter& p) {
    const QRectF back(10, 2, 20, 13);
    static const QPainterPath backShape = bubble(back);
    drawBubble(p, backShape, QColor(0x2e, 0xa0, 0x43));
    const QRectF front(2, 11, 22, 14);
    static const QPainterPath frontShape = bubble(front);
    drawBubble(p, frontShape, QColor(0xe8, 0x8a, 0x1a));
    drawDots(p, front);
  }, drawing);
}

}  // namespace yarnek::qtui
