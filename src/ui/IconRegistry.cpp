/*
 * Builds the symbols in code as Qt paths and paints them in one colour. A static table maps each
 * name to a painter function. Each painter draws into a fresh Glyph on the 24-unit grid, in
 * strokes or filled areas. outline() runs the painter and merges everything into one filled path.
 * paintGlyph() scales that path into a square that fits the target rectangle. Both the icon engine
 * and the pixmap path go through outline(), so the glyph is rebuilt on every paint and never
 * cached.
 */
#include "ui/IconRegistry.h"

#include <QHash>
#include <QPainter>
#include <QPainterPathStroker>
#include <functional>

#include "ui/PaintedIconEngine.h"
#include "ui/Palette.h"

namespace velto::ui {

namespace {

// Every coordinate in the painters is on this square grid; paintGlyph maps it onto the real side,
// so 24 units become the pixel side.
constexpr qreal kGrid = 24.0;
constexpr qreal kStroke = 1.8;

// A glyph under construction: lines that are stroked and areas that are filled; both end up in
// one filled outline.
struct Glyph {
  // Centre lines and closed subpaths that become strokes of width kStroke, with round caps and
  // joins, only when outline() runs.
  QPainterPath lines;
  // Shapes filled as they are, without a stroke around them.
  QPainterPath areas;

  // The list must hold at least one point, because the first is dereferenced unchecked; a single
  // point only moves the pen and draws nothing.
  void line(std::initializer_list<QPointF> points) {
    auto it = points.begin();
    lines.moveTo(*it);
    for (++it; it != points.end(); ++it)
      lines.lineTo(*it);
  }
  // The ellipse goes into lines, so it is stroked into a ring of width kStroke rather than filled.
  void circle(QPointF centre, qreal radius) {
    QPainterPath ring;
    ring.addEllipse(centre, radius, radius);
    lines.addPath(ring);
  }
  // The shared 16 × 16 box at (4, 4); stroking adds half a stroke outside, so it spans 3.1 to
  // 20.9.
  void square() {
    QPainterPath box;
    box.addRoundedRect(QRectF(4, 4, 16, 16), 3.5, 3.5);
    lines.addPath(box);
  }
  // A filled disc with the lines drawn so far cut out of it.
  void discWithCutOut(QPointF centre, qreal radius) {
    QPainterPath disc;
    disc.addEllipse(centre, radius, radius);
    // The cut uses a stroke 0.4 wider than normal, so the gap around each cut line is 0.2 units
    // wider on each side than the line would be. lines is cleared next so the cut lines are not
    // stroked back in by outline().
    areas = disc.subtracted(stroked(lines, kStroke + 0.4));
    lines = {};
  }
  static QPainterPath stroked(const QPainterPath& path, qreal width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // createStroke outlines both sides of the path, so closed subpaths become rings and open ones
    // get round ends.
    return stroker.createStroke(path);
  }
  QPainterPath outline() const {
    // The union merges overlapping strokes and fills into one outline, so each point is painted
    // once with a single brush. When there are no areas, the union is skipped.
    const QPainterPath all = stroked(lines, kStroke);
    return areas.isEmpty() ? all : all.united(areas);
  }
};

void documentWithFold(Glyph& g) {
  // Page outline with its top-right corner cut at (14, 3) to (19, 8); the second line draws the
  // fold triangle inside that corner.
  g.line({{6, 3}, {14, 3}, {19, 8}, {19, 21}, {6, 21}, {6, 3}});
  g.line({{14, 3}, {14, 8}, {19, 8}});
}

void returnArrow(Glyph& g, bool rounded) {
  if (rounded) {
    // With rounded set, quadTo replaces the sharp corner at (19, 14) with a curve that ends 4
    // units further left. The arrowhead that follows is the same in both cases.
    g.lines.moveTo(19, 5);
    g.lines.lineTo(19, 10);
    g.lines.quadTo(19, 14, 15, 14);
    g.lines.lineTo(5, 14);
  } else {
    g.line({{19, 5}, {19, 14}, {5, 14}});
  }
  g.line({{9, 10}, {5, 14}, {9, 18}});
}

// A page in front of the corner of another: the front one outlined or filled.
void twoPages(Glyph& g, bool filled) {
  QPainterPath front;
  front.addRoundedRect(QRectF(8, 7, 12, 14.5), 2.5, 2.5);
  (filled ? g.areas : g.lines).addPath(front);
  g.line({{4.5, 16.5}, {4.5, 5}});
  // The arc starts at angle 180, the left point (4.5, 5), where the line just ended, so no joining
  // segment is added. The −90 sweep turns clockwise to the top (7, 2.5), drawing the rounded
  // corner of the back page.
  g.lines.arcTo(QRectF(4.5, 2.5, 5, 5), 180, -90);
  g.lines.lineTo(15, 2.5);
}

using Painter = std::function<void(Glyph&)>;

const QHash<QString, Painter>& painters() {
  // The lambda runs once, on the first call, and the table is then shared. C++ makes that first
  // initialisation thread-safe.
  static const QHash<QString, Painter> table = [] {
    QHash<QString, Painter> t;
    t.insert("camera", [](Glyph& g) {
      QPainterPath body;
      body.addRoundedRect(QRectF(3, 7, 18, 13), 2.5, 2.5);
      g.lines.addPath(body);
      g.line({{8, 7}, {9.5, 4.5}, {14.5, 4.5}, {16, 7}});
      g.circle({12, 13.5}, 3.5);
    });
    t.insert("text.document", [](Glyph& g) {
      documentWithFold(g);
      g.line({{9, 12}, {16, 12}});
      g.line({{9, 15}, {16, 15}});
      g.line({{9, 18}, {13, 18}});
    });
    t.insert("waveform", [](Glyph& g) {
      const qreal heights[] = {3, 9, 16, 7, 12, 5};
      for (int i = 0; i < 6; ++i) {
        // Bars step 3.4 units from x = 3.5 to 20.5. Each bar is centred on y = 12; the 16-unit bar
        // runs from 4 to 20.
        const qreal x = 3.5 + i * 3.4;
        g.line({{x, 12 - heights[i] / 2}, {x, 12 + heights[i] / 2}});
      }
    });
    t.insert("arrow.clockwise", [](Glyph& g) {
      const QRectF ring(5, 6, 14, 14);
      // The ring is centred at (12, 13) with radius 7. The arc runs clockwise from 30° for 300°,
      // leaving a 60° gap, and ends at the top (12, 6). The arrowhead tip sits at that top point.
      g.lines.arcMoveTo(ring, 30);
      g.lines.arcTo(ring, 30, -300);
      g.line({{9.5, 3.5}, {12, 6}, {9.5, 8.5}});
    });
    t.insert("arrow.left", [](Glyph& g) {
      g.line({{20, 12}, {4, 12}});
      g.line({{10, 6}, {4, 12}, {10, 18}});
    });
    t.insert("arrow.right", [](Glyph& g) {
      g.line({{4, 12}, {20, 12}});
      g.line({{14, 6}, {20, 12}, {14, 18}});
    });
    t.insert("arrow.down.document", [](Glyph& g) {
      documentWithFold(g);
      g.line({{12.5, 10}, {12.5, 18}});
      g.line({{9.5, 15}, {12.5, 18}, {15.5, 15}});
    });
    t.insert("arrow.up.arrow.down", [](Glyph& g) {
      g.line({{8, 20}, {8, 4}});
      g.line({{4, 8}, {8, 4}, {12, 8}});
      g.line({{16, 4}, {16, 20}});
      g.line({{12, 16}, {16, 20}, {20, 16}});
    });
    t.insert("chevron.up", [](Glyph& g) { g.line({{5, 15.5}, {12, 8.5}, {19, 15.5}}); });
    t.insert("chevron.down", [](Glyph& g) { g.line({{5, 8.5}, {12, 15.5}, {19, 8.5}}); });
    t.insert("chevron.right", [](Glyph& g) { g.line({{8.5, 5}, {15.5, 12}, {8.5, 19}}); });
    t.insert("checkmark", [](Glyph& g) { g.line({{4.5, 12.5}, {9.5, 17.5}, {19.5, 6.5}}); });
    t.insert("checkmark.circle", [](Glyph& g) {
      g.circle({12, 12}, 9);
      g.line({{8, 12.5}, {11, 15.5}, {16.5, 9}});
    });
    t.insert("checkmark.circle.fill", [](Glyph& g) {
      g.line({{8, 12.5}, {11, 15.5}, {16.5, 9}});
      // The check mark is drawn first so that discWithCutOut can cut it out of the disc, leaving a
      // transparent check in a solid circle.
      g.discWithCutOut({12, 12}, 10);
    });
    t.insert("circle", [](Glyph& g) { g.circle({12, 12}, 9); });
    t.insert("xmark", [](Glyph& g) {
      g.line({{6, 6}, {18, 18}});
      g.line({{18, 6}, {6, 18}});
    });
    t.insert("xmark.circle.fill", [](Glyph& g) {
      g.line({{8.5, 8.5}, {15.5, 15.5}});
      g.line({{15.5, 8.5}, {8.5, 15.5}});
      g.discWithCutOut({12, 12}, 10);
    });
    t.insert("delete.left", [](Glyph& g) {
      g.line({{8.5, 5}, {20, 5}, {20, 19}, {8.5, 19}, {2.5, 12}, {8.5, 5}});
      g.line({{11, 9}, {16, 15}});
      g.line({{16, 9}, {11, 15}});
    });
    t.insert("space", [](Glyph& g) { g.line({{3.5, 10}, {3.5, 16}, {20.5, 16}, {20.5, 10}}); });
    t.insert("return", [](Glyph& g) { returnArrow(g, false); });
    t.insert("return.left", [](Glyph& g) { returnArrow(g, true); });
    t.insert("magnifyingglass", [](Glyph& g) {
      g.circle({10.5, 10.5}, 6.5);
      g.line({{15.3, 15.3}, {20.5, 20.5}});
    });
    t.insert("square", [](Glyph& g) { g.square(); });
    t.insert("minus.square", [](Glyph& g) {
      g.square();
      g.line({{8, 12}, {16, 12}});
    });
    t.insert("checkmark.square", [](Glyph& g) {
      g.square();
      g.line({{8, 12.5}, {11, 15.5}, {16, 9}});
    });
    t.insert("folder.fill", [](Glyph& g) {
      QPainterPath folder;
      folder.moveTo(3, 5.5);
      folder.lineTo(9.5, 5.5);
      folder.lineTo(11.5, 7.5);
      folder.lineTo(21, 7.5);
      folder.lineTo(21, 19);
      folder.lineTo(3, 19);
      folder.closeSubpath();
      // The same closed path is also added to areas; the stroke adds half a stroke (0.9 units)
      // around the fill.
      g.lines.addPath(folder);  // the stroke rounds the corners
      g.areas.addPath(folder);
    });
    t.insert("doc.text", [](Glyph& g) {
      QPainterPath page;
      page.addRoundedRect(QRectF(5, 3, 14, 18), 2.5, 2.5);
      g.lines.addPath(page);
      g.line({{8.5, 8}, {15.5, 8}});
      g.line({{8.5, 11.5}, {15.5, 11.5}});
      g.line({{8.5, 15}, {12.5, 15}});
    });
    t.insert("text.justify.left", [](Glyph& g) {
      for (const qreal y : {6.0, 10.0, 14.0})
        g.line({{4, y}, {20, y}});
      g.line({{4, 18}, {13, 18}});
    });
    t.insert("text.justify", [](Glyph& g) {
      for (const qreal y : {6.0, 10.0, 14.0, 18.0})
        g.line({{4, y}, {20, y}});
    });
    t.insert("text.alignleft", [](Glyph& g) {
      g.line({{4, 6}, {20, 6}});
      g.line({{4, 10}, {14, 10}});
      g.line({{4, 14}, {18, 14}});
      g.line({{4, 18}, {11, 18}});
    });
    t.insert("lock.shield", [](Glyph& g) {
      QPainterPath shield;
      shield.moveTo(12, 2.5);
      shield.lineTo(19.5, 5.5);
      shield.lineTo(19.5, 11);
      shield.cubicTo(19.5, 15.8, 16.2, 19.4, 12, 21.5);
      shield.cubicTo(7.8, 19.4, 4.5, 15.8, 4.5, 11);
      shield.lineTo(4.5, 5.5);
      shield.closeSubpath();
      g.lines.addPath(shield);
      g.line({{10, 11.5}, {10, 9.8}});
      // The shackle: an arc from the left point (10, 9.8) over the top to (14, 9.8), then down to
      // 11.5, where the filled lock body below overlaps it.
      g.lines.arcTo(QRectF(10, 7.8, 4, 4), 180, -180);
      g.lines.lineTo(14, 11.5);
      QPainterPath lock;
      lock.addRoundedRect(QRectF(8.6, 11.2, 6.8, 5.3), 1, 1);
      g.areas.addPath(lock);
    });
    t.insert("accessibility", [](Glyph& g) {
      g.circle({12, 12}, 9.5);
      QPainterPath head;
      head.addEllipse(QPointF(12, 7.3), 1.6, 1.6);
      g.areas.addPath(head);
      g.line({{7.5, 10}, {16.5, 10}});
      g.line({{12, 10}, {12, 14}});
      g.line({{9.6, 18}, {12, 14}, {14.4, 18}});
    });
    t.insert("camera.viewfinder", [](Glyph& g) {
      g.line({{3, 8}, {3, 3}, {8, 3}});
      g.line({{16, 3}, {21, 3}, {21, 8}});
      g.line({{21, 16}, {21, 21}, {16, 21}});
      g.line({{8, 21}, {3, 21}, {3, 16}});
      QPainterPath body;
      body.addRoundedRect(QRectF(7, 9.5, 10, 7), 1.5, 1.5);
      g.lines.addPath(body);
      g.line({{10, 9.5}, {10.8, 8}, {13.2, 8}, {14, 9.5}});
      g.circle({12, 13}, 1.6);
    });
    t.insert("exclamationmark.circle.fill", [](Glyph& g) {
      g.line({{12, 6.8}, {12, 13}});
      // The bar is cut out of the disc first. The dot is then subtracted from the resulting area,
      // because discWithCutOut has already cleared lines and would not see a dot added there.
      g.discWithCutOut({12, 12}, 10);
      QPainterPath dot;
      dot.addEllipse(QPointF(12, 16.7), 1.4, 1.4);
      g.areas = g.areas.subtracted(dot);
    });
    t.insert("arrow.down.circle", [](Glyph& g) {
      g.circle({12, 12}, 9);
      g.line({{12, 7}, {12, 16.5}});
      g.line({{8.5, 13}, {12, 16.5}, {15.5, 13}});
    });
    t.insert("arrow.up.circle", [](Glyph& g) {
      g.circle({12, 12}, 9);
      g.line({{12, 17}, {12, 7.5}});
      g.line({{8.5, 11}, {12, 7.5}, {15.5, 11}});
    });
    t.insert("doc.on.doc", [](Glyph& g) { twoPages(g, false); });
    t.insert("doc.on.doc.fill", [](Glyph& g) { twoPages(g, true); });
    t.insert("list.bullet.indent", [](Glyph& g) {
      QPainterPath dots;
      for (const QPointF centre : {QPointF(4.5, 6), QPointF(9, 12), QPointF(9, 18)})
        dots.addEllipse(centre, 1.6, 1.6);
      g.areas.addPath(dots);
      g.line({{8.5, 6}, {20, 6}});
      g.line({{13, 12}, {20, 12}});
      g.line({{13, 18}, {20, 18}});
    });
    t.insert("questionmark.circle", [](Glyph& g) {
      g.circle({12, 12}, 9);
      // moveTo starts a new subpath, so the hook of the question mark is not joined to the circle.
      g.lines.moveTo(9.3, 9.6);
      g.lines.cubicTo(9.3, 6.4, 14.8, 6.4, 14.8, 9.6);
      g.lines.cubicTo(14.8, 11.6, 12, 11.6, 12, 14);
      QPainterPath dot;
      dot.addEllipse(QPointF(12, 17.2), 1.2, 1.2);
      g.areas.addPath(dot);
    });
    t.insert("pencil.circle.fill", [](Glyph& g) {
      // A closed pencil outline that is cut out of the disc, so it shows as a transparent shape.
      g.line({{8, 16}, {8.6, 13.4}, {14.6, 7.4}, {16.6, 9.4}, {10.6, 15.4}, {8, 16}});
      g.discWithCutOut({12, 12}, 10);
    });
    t.insert("brain", [](Glyph& g) {
      QPainterPath left;
      left.moveTo(11.5, 4.5);
      left.cubicTo(8, 3, 5.5, 5.5, 6, 8);
      left.cubicTo(3.5, 9, 3.5, 13, 5.5, 14);
      left.cubicTo(4.5, 17, 7.5, 20, 11.5, 19);
      g.lines.addPath(left);
      QPainterPath right;
      right.moveTo(12.5, 4.5);
      right.cubicTo(16, 3, 18.5, 5.5, 18, 8);
      right.cubicTo(20.5, 9, 20.5, 13, 18.5, 14);
      right.cubicTo(19.5, 17, 16.5, 20, 12.5, 19);
      g.lines.addPath(right);
      g.line({{12, 4.5}, {12, 19}});
      g.line({{8, 10}, {10, 11}});
      g.line({{16, 10}, {14, 11}});
      g.line({{8.5, 15}, {10.5, 14}});
      g.line({{15.5, 15}, {13.5, 14}});
    });
    t.insert("eye.circle.fill", [](Glyph& g) {
      g.lines.moveTo(6.5, 12);
      g.lines.quadTo(12, 5.5, 17.5, 12);
      g.lines.quadTo(12, 18.5, 6.5, 12);
      g.circle({12, 12}, 1.6);
      g.discWithCutOut({12, 12}, 10);
    });
    t.insert("bubble.left.fill", [](Glyph& g) {
      QPainterPath bubble;
      bubble.addRoundedRect(QRectF(3, 4, 18, 12.5), 5, 5);
      QPainterPath tail;
      tail.moveTo(5.5, 14);
      tail.lineTo(4, 20.5);
      tail.lineTo(11, 16);
      tail.closeSubpath();
      // The tail is united with the body before stroking, so the stroke traces one outline with no
      // seam where they meet.
      bubble = bubble.united(tail);
      g.lines.addPath(bubble);
      g.areas.addPath(bubble);
    });
    t.insert("doc.text.fill", [](Glyph& g) {
      g.line({{8.5, 8}, {15.5, 8}});
      g.line({{8.5, 11.5}, {15.5, 11.5}});
      g.line({{8.5, 15}, {12.5, 15}});
      QPainterPath page;
      page.addRoundedRect(QRectF(4.5, 2.5, 15, 19), 3, 3);
      // The text lines are cut at the plain stroke width, narrower than discWithCutOut's cut, and
      // lines is cleared so they are not stroked back in.
      g.areas = page.subtracted(Glyph::stroked(g.lines, kStroke));
      g.lines = {};
    });
    t.insert("doc.text.magnifyingglass", [](Glyph& g) {
      g.line({{13, 3}, {6, 3}, {6, 21}, {10, 21}});
      g.line({{13, 3}, {18, 8}, {18, 10}});
      g.line({{9, 8}, {13, 8}});
      g.line({{9, 11.5}, {12, 11.5}});
      g.circle({15.5, 15.5}, 3.2);
      g.line({{17.8, 17.8}, {21, 21}});
    });
    t.insert("list.bullet", [](Glyph& g) {
      for (const qreal y : {6.0, 12.0, 18.0}) {
        QPainterPath dot;
        dot.addEllipse(QPointF(5, y), 1.5, 1.5);
        g.areas.addPath(dot);
        g.line({{9.5, y}, {20, y}});
      }
    });
    t.insert("paperplane.fill", [](Glyph& g) {
      QPainterPath plane;
      plane.moveTo(3, 11);
      plane.lineTo(21, 3.5);
      plane.lineTo(14, 21);
      plane.lineTo(11, 13);
      plane.closeSubpath();
      g.lines.addPath(plane);
      g.areas.addPath(plane);
    });
    t.insert("arrow.uturn.backward", [](Glyph& g) {
      g.line({{9, 4}, {4.5, 8.5}, {9, 13}});
      // moveTo starts the shaft as its own subpath from the arrow's tip, so the arrowhead and the
      // curve meet only at (4.5, 8.5).
      g.lines.moveTo(4.5, 8.5);
      g.lines.lineTo(14, 8.5);
      g.lines.cubicTo(17.6, 8.5, 20, 11, 20, 14);
      g.lines.cubicTo(20, 17, 17.6, 19.5, 14, 19.5);
      g.lines.lineTo(9, 19.5);
    });
    t.insert("trash", [](Glyph& g) {
      g.line({{3.5, 6}, {20.5, 6}});
      g.line({{9, 6}, {9, 3}, {15, 3}, {15, 6}});
      g.line({{5.5, 6}, {6.8, 21}, {17.2, 21}, {18.5, 6}});
      g.line({{10, 10}, {10, 17}});
      g.line({{14, 10}, {14, 17}});
    });
    return t;
  }();
  return table;
}

void paintGlyph(QPainter& painter, const QPainterPath& outline, const QRectF& rect,
                const QColor& color) {
  // The glyph keeps its square shape inside the smaller side. For example, a 40 × 30 rect at the
  // origin gives side 30, a translate to (5, 0) and a scale of 1.25, so the glyph is centred
  // horizontally.
  const qreal side = std::min(rect.width(), rect.height());
  // save/restore keeps the transform, brush and pen changes from leaking into the caller's
  // painter.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
  painter.scale(side / kGrid, side / kGrid);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawPath(outline);
  painter.restore();
}

// Paints the glyph at any size in the icon colour of the appearance the views follow.
class GlyphIconEngine final : public PaintedIconEngine {
 public:
  using PaintedIconEngine::PaintedIconEngine;

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
    // The colour is read on every paint, so an existing icon follows an appearance change without
    // being recreated. The icon state is ignored.
    QColor color = Palette::color(PaletteColor::iconForeground);
    // setAlphaF sets the alpha to 0.4 outright. It does not multiply the palette colour's own
    // alpha.
    if (mode == QIcon::Disabled) color.setAlphaF(0.4);
    paintGlyph(*painter, IconRegistry::outline(name()), rect, color);
  }
  // A copy needs only the name, because the glyph and its colour are looked up again on each
  // paint.
  QIconEngine* clone() const override { return new GlyphIconEngine(name()); }
  QString key() const override { return QStringLiteral("velto-glyph"); }
};

}  // namespace

bool IconRegistry::contains(const QString& name) {
  return painters().contains(name);
}

QPainterPath IconRegistry::outline(const QString& name) {
  const auto it = painters().constFind(name);
  // An unknown name gives an empty path, which paintGlyph draws as nothing.
  if (it == painters().cend()) return {};
  Glyph glyph;
  (*it)(glyph);
  return glyph.outline();
}

QIcon IconRegistry::icon(const QString& name) {
  if (!contains(name)) return {};
  // QIcon takes ownership of the engine.
  return QIcon(new GlyphIconEngine(name));
}

QPixmap IconRegistry::pixmap(const QString& name, QSize size, const QColor& color,
                             qreal devicePixelRatio) {
  if (!contains(name) || size.isEmpty()) return {};
  // The backing store is in device pixels. For example, 16 × 16 at ratio 2.0 gives a 32 × 32
  // pixmap; with the ratio set, it still lays out as 16 × 16.
  QPixmap pixmap(size * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  // The painter on a pixmap with a device pixel ratio works in device-independent units, so the
  // logical rect covers the whole pixmap.
  paintGlyph(painter, outline(name), QRectF(QPointF(), QSizeF(size)), color);
  return pixmap;
}

}  // namespace velto::ui
