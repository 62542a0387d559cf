#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include "pickers/HeadingExtractor.h"
#include "ui/Palette.h"
#include "ui/TextStyles.h"

class QLabel;
class QToolButton;

namespace velto {

class DocumentDebugViewModel;

// How a heading of a level is drawn: its badge's colour and its text's style.
struct HeadingLevelStyle {
  ui::PaletteColor badge;
  ui::TextStyle font;
  bool operator==(const HeadingLevelStyle&) const = default;
};

// 1 blue / title 3, 2 green / headline, 3 orange / subheadline, 4 purple, 5 pink, 6 red, any
// other level grey; body text from level 4 on.
HeadingLevelStyle headingLevelStyle(qint64 level);

// One heading of the document inspector's outline: its row (one 20-point step of indentation
// per nesting level, the chevron that opens the text under the heading, the "H<level>" badge,
// the heading's text), that text in a box while open, and its sub-headings while the model has
// its id among the expanded ones. The text is asked of the model each time the box opens.
class HeadingTreeView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kIndentStep = 20;
  static constexpr int kContentMaxHeight = 300;

  // `openContent`: the ids of the headings (this one or below) whose text starts open.
  HeadingTreeView(const HeadingNode& heading, DocumentDebugViewModel& model, int level,
                  const QSet<QString>& openContent = {}, QWidget* parent = nullptr);

  const QString& headingId() const { return id_; }
  int level() const { return level_; }
  bool showContent() const { return showContent_; }
  void setShowContent(bool show);
  // The sub-heading views, in order (none while collapsed).
  const QList<HeadingTreeView*>& childViews() const { return children_; }
  QToolButton* chevron() const { return chevron_; }
  // The text the content box shows (also while it is closed: what it showed last).
  QString contentText() const;

 signals:
  // The content of this heading or of one below it was opened or closed.
  void showContentChanged(const QString& headingId, bool shown);

 private:
  void showChevron();

  DocumentDebugViewModel& model_;
  HeadingNode heading_;
  QString id_;
  int level_;
  bool showContent_ = false;
  QToolButton* chevron_ = nullptr;
  QWidget* contentRow_ = nullptr;
  QLabel* contentLabel_ = nullptr;
  QList<HeadingTreeView*> children_;
};

}  // namespace velto
