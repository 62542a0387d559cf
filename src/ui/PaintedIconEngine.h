#pragma once

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

namespace velto::ui {

// An icon drawn in code at whatever size it is asked for; a subclass paints it, and its pixmap
// is that painting on a transparent ground.
class PaintedIconEngine : public QIconEngine {
 public:
  explicit PaintedIconEngine(QString name) : name_(std::move(name)) {}

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(), size), mode, state);
    return pixmap;
  }
  QString iconName() override { return name_; }

 protected:
  const QString& name() const { return name_; }

 private:
  QString name_;
};

}  // namespace velto::ui
