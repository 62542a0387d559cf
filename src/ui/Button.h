#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QMargins>
#include <QStringList>
#include <optional>

#include "ui/Palette.h"

class QHBoxLayout;
class QPainter;
class QPainterPath;
class QVariantAnimation;

namespace velto::ui {

class KeyboardShortcutIndicator;
class Spinner;

// A self-painted button: a rounded face (a fill, a border inside its edge, or both, in tints)
// with a row of parts on it (a symbol, a picture, a caption, a key hint). Its whole face takes
// the click; the parts take none. A key hint is a drawing only: the window handles the keys.
//
// The parts are either laid out as labels (the texts draw in their ink, never in the button text
// colour a button's background role would hand its children), or drawn by the button itself
// (`drawn`), which lets the face scale: a drawn caption is shown as written ("&" is no mnemonic)
// and gives way in the middle where the button is narrower than it. A drawn face that scales on
// hover keeps room around itself for it, so the layout around it never moves.
class Button : public QAbstractButton {
  Q_OBJECT

 public:
  // How the button looks and takes the keyboard.
  struct Style {
    std::optional<Tint> fill;  // none: clear
    std::optional<Tint> stroke;
    qreal strokeWidth = 1;
    qreal radius = 4;
    Tint ink = PaletteColor::secondaryForeground;
    QMargins padding{6, 5, 6, 5};
    int spacing = 6;
    // Drawn at half opacity while disabled.
    bool dimsWhenDisabled = false;
    // No focus: a click acts and leaves the keys where they were (typing never goes to it).
    Qt::FocusPolicy focus = Qt::NoFocus;
    Qt::CursorShape cursor = Qt::PointingHandCursor;
    int symbolSide = 0;                // 0: the caption font's pixel size
    bool symbolLast = false;           // the symbol follows the caption
    std::optional<Tint> symbolInk;     // none: the ink
    std::optional<Tint> hintInk;       // none: the ink
    std::optional<QFont> captionFont;  // none: the caption style's
    // Hovered or pressed, the face darkens a little (lightens in the dark appearance).
    bool veiled = false;
    // Focused, a ring in the accent colour shows it (white and inside on a face of the accent
    // colour), and Enter presses it as Space does.
    bool focusRing = false;

    // Drawn parts only.
    bool drawn = false;
    QSize pictureSize;       // the picture's, on the face
    bool clipped = false;    // the parts are cut at the face's outline
    qreal hoverScale = 1.0;  // hovered, the face grows to this about its centre
    // Comes and goes by setPresented, scaling about its centre and fading as it does; hidden and
    // taking no clicks until presented, and again while it goes.
    bool presents = false;
    // The face is the whole widget, its parts centred on it; a caption wider than the face is set
    // smaller, down to 9 px, rather than cut.
    bool fillsWidget = false;

    bool operator==(const Style&) const = default;

    // The status banner's actions: filled in the primary colour (Apply, Open) or outlined.
    static Style banner(bool primary);
    // Outlined, a little lower than the banner's (Retry beside an error).
    static Style outlined();
    // The windows' buttons (sign-in, onboarding, permissions): a face of a fixed size the layout
    // gives it, in `font`, reached by Tab and pressed by Space or Enter. Clear until given a
    // fill or a border.
    static Style window(const QFont& font, qreal radius, Tint ink);
  };

  // What the button shows, left to right; an empty part is left out.
  struct Parts {
    QString symbol;   // of the IconRegistry, tinted
    QString picture;  // of the ImageAssets, in its own colours (drawn only)
    QString caption;
    QStringList keys;

    bool operator==(const Parts&) const = default;
  };

  static constexpr qreal kHoverScale = 1.05;  // the usual grow on hover
  static constexpr int kHoverMs = 200;
  static constexpr int kPresenceMs = 150;

  Button(Style style, Parts parts, QWidget* parent = nullptr);

  const Style& look() const { return style_; }
  const Parts& parts() const { return parts_; }
  const QString& symbol() const { return parts_.symbol; }
  const QStringList& keys() const { return parts_.keys; }
  bool isFilled() const { return style_.fill.has_value(); }

  // Takes another look and other parts.
  void setLook(Style style, Parts parts);
  void setCaption(const QString& caption);

  // A drawn button shows a spinner (in that tint, else its ink) in place of its parts while busy.
  void setBusy(bool busy, std::optional<Tint> spinner = {});
  bool isBusy() const { return busy_; }

  bool isHovered() const { return isHovered_; }
  // The scale the face is drawn at now (between 1 and the hover scale while it grows).
  qreal scale() const { return scale_; }
  // The face inside the widget's rectangle, unscaled; the rest is room for the hover scale.
  QRect faceRect() const;
  QMargins hoverRoom() const;
  // The caption as drawn at the current width.
  QString shownCaption() const;

  void setPresented(bool presented);
  bool isPresented() const { return presented_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Metrics;
  QFont captionFont() const;  // the style's, or the caption style
  int symbolSide() const;
  Metrics metrics() const;
  QSize faceSize(int captionWidth) const;
  QMargins hoverMargins(QSize face) const;
  void setHovered(bool hovered);
  QFont shownCaptionFont() const;
  QPainterPath outlineOf(const QRectF& face) const;
  void paintFill(QPainter& painter, const QPainterPath& outline);
  void paintBorder(QPainter& painter, const QRectF& face, const QPainterPath& outline);
  void paintDrawn(QPainter& painter);
  void paintParts(QPainter& painter, const QRectF& face);
  void buildRow();
  void rebuildHint();
  void placeSpinner();

  Style style_;
  Parts parts_;
  QHBoxLayout* row_ = nullptr;
  KeyboardShortcutIndicator* hint_ = nullptr;
  bool isHovered_ = false;
  qreal scale_ = 1.0;
  QVariantAnimation* hover_ = nullptr;
  bool presented_ = false;
  qreal shown_ = 0.0;
  QVariantAnimation* presence_ = nullptr;
  bool busy_ = false;
  Spinner* spinner_ = nullptr;
};

}  // namespace velto::ui
