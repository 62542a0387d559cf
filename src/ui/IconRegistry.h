#pragma once

#include <QColor>
#include <QIcon>
#include <QPainterPath>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <array>

namespace velto::ui {

// The symbols the views draw: each name has one monochrome glyph, drawn in code on a 24 × 24
// grid, that the view tints.
class IconRegistry {
 public:
  static constexpr std::array<const char*, 50> kNames = {
      "camera",
      "text.document",
      "waveform",
      "arrow.clockwise",
      "arrow.left",
      "arrow.right",
      "arrow.down.document",
      "arrow.up.arrow.down",
      "chevron.up",
      "chevron.down",
      "chevron.right",
      "checkmark",
      "checkmark.circle",
      "checkmark.circle.fill",
      "circle",
      "xmark",
      "xmark.circle.fill",
      "delete.left",
      "space",
      "return",
      "return.left",
      "magnifyingglass",
      "square",
      "minus.square",
      "checkmark.square",
      "folder.fill",
      "doc.text",
      "text.justify.left",
      "text.justify",
      "text.alignleft",
      "lock.shield",
      "accessibility",
      "camera.viewfinder",
      "exclamationmark.circle.fill",
      "arrow.down.circle",
      "arrow.up.circle",
      "doc.on.doc",
      "doc.on.doc.fill",
      "list.bullet.indent",
      "questionmark.circle",
      "pencil.circle.fill",
      "brain",
      "eye.circle.fill",
      "bubble.left.fill",
      "doc.text.fill",
      "doc.text.magnifyingglass",
      "list.bullet",
      "paperplane.fill",
      "arrow.uturn.backward",
      "trash",
  };

  static bool contains(const QString& name);
  // The glyph in the icon colour of the current appearance (dimmed when disabled); a null icon
  // for a name that has none.
  static QIcon icon(const QString& name);
  // The glyph tinted in one colour, `size` in device-independent pixels; a null pixmap for a
  // name that has none.
  static QPixmap pixmap(const QString& name, QSize size, const QColor& color,
                        qreal devicePixelRatio = 1.0);
  // The glyph as one filled outline on the 24 × 24 grid (empty for an unknown name).
  static QPainterPath outline(const QString& name);
};

}  // namespace velto::ui
