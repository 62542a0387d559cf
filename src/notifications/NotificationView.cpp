/*
 * Builds the widget for one notice as a horizontal row: icon, plain text and an optional spinner.
 * It also measures the widget to fit its text and paints the rounded body. With a shadow, the
 * layout margins grow by the shadow's reach and paintEvent draws a blurred image of the body
 * beneath it; without one, the whole widget is filled flat. fittingSize toggles the label's word
 * wrap to choose between one line and wrapped text.
 */
#include "notifications/NotificationView.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <vector>

#include "ui/IconRegistry.h"
#include "ui/ImageAssets.h"
#include "ui/Palette.h"
#include "ui/Spinner.h"
#include "ui/TextStyles.h"

namespace velto {

using namespace Qt::StringLiterals;
using ui::Palette;
using ui::PaletteColor;

namespace {

constexpr auto kFallbackIcon = "IconSimple";

QMargins shadowMargins(bool shadow) {
  using V = NotificationView;
  if (!shadow) return {};
  // The blur reaches 8 px on every side and the 4 px offset moves it down, so the top margin is 8
  // − 4 = 4 and the bottom margin is 8 + 4 = 12.
  return {V::kShadowBlur, V::kShadowBlur - V::kShadowOffset, V::kShadowBlur,
          V::kShadowBlur + V::kShadowOffset};
}

// A circular spinner inside its 12 × 12 frame, turning once a second: a quarter-ring over a
// faint track.
ui::Spinner* makeSpinner(QWidget* parent) {
  return new ui::Spinner(
      {.side = NotificationView::kSpinnerSize,
       .radius = 4,
       .line = 1.6,
       .sweep = 100,
       .turn = std::chrono::milliseconds(1000),
       .color = [](const QWidget&) { return Palette::color(PaletteColor::secondaryLabel); },
       .trackAlpha = 0.25},
      parent);
}

// Three passes of a box blur over the alpha channel come close to a Gaussian blur.
void blurAlpha(QImage& image, int radius) {
  const int width = image.width();
  const int height = image.height();
  std::vector<int> line;
  const auto pass = [&](int count, int length, auto at) {
    line.resize(size_t(length));
    for (int c = 0; c < count; ++c) {
      for (int i = 0; i < length; ++i)
        line[size_t(i)] = qAlpha(at(c, i));
      int sum = 0;
      // The first window sum, centred on index 0, repeats the edge pixel for positions outside the
      // line: for radius 2 it adds line[0] three times, plus line[1] and line[2].
      for (int i = -radius; i <= radius; ++i)
        sum += line[size_t(std::clamp(i, 0, length - 1))];
      for (int i = 0; i < length; ++i) {
        const int alpha = sum / (2 * radius + 1);
        // Only alpha is kept and the colour channels are written as zero, which gives a black
        // shadow in the premultiplied format.
        at(c, i) = qRgba(0, 0, 0, alpha);
        // Slides the window one step: adds the pixel entering on the right and drops the one
        // leaving on the left, both indices clamped to the line's ends.
        sum += line[size_t(std::min(i + radius + 1, length - 1))] -
               line[size_t(std::max(i - radius, 0))];
      }
    }
  };
  for (int round = 0; round < 3; ++round) {
    // Each round blurs the rows and then the columns; `at` returns a reference into the scan line,
    // so each pass writes in place.
    pass(height, width,
         [&](int y, int x) -> QRgb& { return reinterpret_cast<QRgb*>(image.scanLine(y))[x]; });
    pass(width, height,
         [&](int x, int y) -> QRgb& { return reinterpret_cast<QRgb*>(image.scanLine(y))[x]; });
  }
}

// The shadow of a rounded body of this size, with room for the blur on every side.
QImage softShadow(QSize body, int blur) {
  QImage image(body + QSize(2 * blur, 2 * blur), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0, 0, 0, 26));  // black at 10 %
  painter.drawRoundedRect(QRectF(QPointF(blur, blur), body), NotificationView::kCornerRadius,
                          NotificationView::kCornerRadius);
  painter.end();
  // Three box passes of radius blur / 3, which is 2 for the blur of 8.
  blurAlpha(image, blur / 3);
  return image;
}

}  // namespace

NotificationView::NotificationView(NotificationItem notification, bool shadow, QWidget* parent)
    : QWidget(parent), notification_(std::move(notification)), shadow_(shadow) {
  setAttribute(Qt::WA_TranslucentBackground);
  auto* layout = new QHBoxLayout(this);
  // The shadow margins are added to the content padding, so the body keeps its 16 × 12 padding
  // with or without a shadow.
  layout->setContentsMargins(QMargins(16, 12, 16, 12) + shadowMargins(shadow_));
  layout->setSpacing(12);

  // The named symbol in the accent colour; Velto's own picture when there is none by that name.
  auto* icon = new QLabel(this);
  icon->setObjectName(u"icon"_s);
  const QSize iconSize(kIconSize, kIconSize);
  // An absent icon name and a name the registry does not know both fall back to kFallbackIcon from
  // the image assets, drawn for the current palette instead of tinted.
  if (notification_.icon && ui::IconRegistry::contains(*notification_.icon)) {
    icon->setPixmap(ui::IconRegistry::pixmap(*notification_.icon, iconSize,
                                             Palette::color(PaletteColor::accentColor),
                                             qApp->devicePixelRatio()));
  } else {
    icon->setPixmap(ui::ImageAssets::pixmap(QString::fromLatin1(kFallbackIcon), iconSize,
                                            Palette::current(), qApp->devicePixelRatio()));
  }
  icon->setFixedSize(kIconSize, kIconSize);
  layout->addWidget(icon);

  text_ = new QLabel(notification_.content, this);
  text_->setObjectName(u"content"_s);
  // Plain text, so any markup in the content shows as typed.
  text_->setTextFormat(Qt::PlainText);
  text_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  text_->setFont(ui::fontOfSize(14, QFont::Medium));
  QPalette palette = text_->palette();
  palette.setColor(QPalette::WindowText, Palette::color(PaletteColor::primaryLabel));
  text_->setPalette(palette);
  layout->addWidget(text_);

  if (notification_.showProgress) {
    auto* spinner = makeSpinner(this);
    spinner->setObjectName(u"progress"_s);
    layout->addWidget(spinner);
  }
  layout->addStretch(1);
}

QSize NotificationView::fittingSize(int minWidth, int maxWidth) {
  // Measures without wrapping first. If the one-line width is within maxWidth, it is used, raised
  // to at least minWidth; otherwise wrapping is turned on and the height is taken for maxWidth.
  // For example, a 250 px line with bounds 80 and 400 comes out 250 px wide.
  text_->setWordWrap(false);
  const QSize natural = sizeHint();
  if (natural.width() <= maxWidth) return {std::max(natural.width(), minWidth), natural.height()};
  text_->setWordWrap(true);
  return {maxWidth, heightForWidth(maxWidth)};
}

QRect NotificationView::bodyRect() const {
  return rect().marginsRemoved(shadowMargins(shadow_));
}

void NotificationView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor background = Palette::color(PaletteColor::inputWindow);
  if (!shadow_) {
    // An opaque window: its mask cuts the corners, and an antialiased edge would come out dark.
    painter.fillRect(rect(), background);
    return;
  }
  const QRect body = bodyRect();
  // The shadow image is the body plus kShadowBlur on every side; drawing it kShadowOffset lower
  // than that margin shifts the shadow 4 px down.
  painter.drawImage(body.topLeft() - QPoint(kShadowBlur, kShadowBlur - kShadowOffset),
                    softShadow(body.size(), kShadowBlur));
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(background);
  painter.drawRoundedRect(QRectF(body), kCornerRadius, kCornerRadius);
}

}  // namespace velto
