/*
 * Loads the SVG pictures embedded as resources and draws them. resourceOf() picks the dark file
 * when one exists, and rendererOf() keeps one renderer per resource path for the whole run.
 * paint() places the drawing with placed() and clips when it may overflow. pixmap() stretches the
 * picture to the given size. The icon engine always uses the light variant.
 */
#include "ui/ImageAssets.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>
#include <algorithm>
#include <map>
#include <memory>

#include "ui/PaintedIconEngine.h"

namespace velto::ui {

namespace {

QString resourceOf(const QString& name, Appearance appearance) {
  const QString base = QStringLiteral(":/velto/images/") + name;
  if (appearance == Appearance::dark) {
    const QString dark = base + QStringLiteral("-dark.svg");
    // Without a dark file, the dark appearance falls back to the plain file.
    if (QFile::exists(dark)) return dark;
  }
  return base + QStringLiteral(".svg");
}

// Each drawing is read once and kept for the run.
QSvgRenderer* rendererOf(const QString& name, Appearance appearance) {
  // Unknown names are rejected before any file is touched, so the cache only holds known pictures.
  if (!ImageAssets::contains(name)) return nullptr;
  static std::map<QString, std::unique_ptr<QSvgRenderer>> renderers;
  const QString resource = resourceOf(name, appearance);
  auto it = renderers.find(resource);
  if (it == renderers.end()) {
    auto renderer = std::make_unique<QSvgRenderer>(resource);
    if (!renderer->isValid()) qWarning("the picture %s cannot be read", qPrintable(resource));
    // An invalid renderer stays in the cache, so the warning appears once and later calls return
    // null without reading again.
    it = renderers.emplace(resource, std::move(renderer)).first;
  }
  return it->second->isValid() ? it->second.get() : nullptr;
}

class PictureIconEngine final : public PaintedIconEngine {
 public:
  using PaintedIconEngine::PaintedIconEngine;

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    ImageAssets::paint(*painter, name(), rect, Appearance::light);
  }
  QIconEngine* clone() const override { return new PictureIconEngine(name()); }
  QString key() const override { return QStringLiteral("velto-picture"); }
};

}  // namespace

bool ImageAssets::contains(const QString& name) {
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

QSize ImageAssets::naturalSize(const QString& name) {
  const QSvgRenderer* renderer = rendererOf(name, Appearance::light);
  return renderer ? renderer->viewBox().size() : QSize();
}

QRectF ImageAssets::placed(QSizeF natural, const QRectF& bounds, ContentMode mode) {
  if (natural.isEmpty()) return bounds;
  // With natural, the size is kept. For example, 100 × 50 in a 200 × 200 box becomes 200 × 100
  // with fit, or 400 × 200 with fill, which overflows by 100 on each side.
  if (mode != ContentMode::natural) {
    natural.scale(bounds.size(),
                  mode == ContentMode::fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  }
  QRectF rect(QPointF(), natural);
  rect.moveCenter(bounds.center());
  return rect;
}

void ImageAssets::paint(QPainter& painter, const QString& name, const QRectF& bounds,
                        Appearance appearance, ContentMode mode) {
  QSvgRenderer* renderer = rendererOf(name, appearance);
  if (!renderer) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Only fill and natural can reach outside bounds, so fit is drawn without a clip.
  if (mode != ContentMode::fit) painter.setClipRect(bounds, Qt::IntersectClip);
  renderer->render(&painter, placed(renderer->viewBoxF().size(), bounds, mode));
  painter.restore();
}

QPixmap ImageAssets::pixmap(const QString& name, QSize size, Appearance appearance,
                            qreal devicePixelRatio) {
  if (!rendererOf(name, appearance) || size.isEmpty()) return {};
  QPixmap pixmap(size * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  // The target rect ignores the aspect ratio, so the drawing is stretched to fill the pixmap.
  rendererOf(name, appearance)->render(&painter, QRectF(QPointF(), QSizeF(size)));
  return pixmap;
}

QIcon ImageAssets::icon(const QString& name) {
  if (!contains(name)) return {};
  return QIcon(new PictureIconEngine(name));
}

}  // namespace velto::ui
