/*
 * Builds an outlined pill with a clockwise-arrow symbol and a text line. refreshBadgeText()
 * produces the text from the word count and the application name. The text label is kept in a
 * member so text() can read it back.
 */
#include "prompt/transcript/DocumentRefreshBadge.h"

#include <QHBoxLayout>

#include "prompt/transcript/TranscriptText.h"
#include "ui/TextStyles.h"

namespace velto {

DocumentRefreshBadge::DocumentRefreshBadge(qint64 wordCount, const QString& appName,
                                           QWidget* parent)
    : RoundedFrame({.radius = 4,
                    .fill = ui::PaletteColor::cardBackground,
                    .stroke = ui::PaletteColor::borderOutline,
                    .strokeWidth = 0.8},
                   parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(8);
  row->addWidget(new SymbolLabel(QStringLiteral("arrow.clockwise"), 12,
                                 ui::PaletteColor::iconForeground, this));
  text_ = new PaletteLabel(refreshBadgeText(wordCount, appName), ui::fontOfSize(12, QFont::Medium),
                           ui::PaletteColor::mutedForeground, this);
  row->addWidget(text_);
  // A fixed size policy keeps the pill at its content's width instead of stretching across the
  // row.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

}  // namespace velto
