#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "prompt/transcript/BannerContent.h"

class QHBoxLayout;

namespace velto {

class ChatViewModel;
class PaletteLabel;
namespace ui {
class Button;
class SymbolLabel;
}  // namespace ui

// The 48 px bar between the document and the prompt controls: one line on what the chat session
// is doing, the one or two actions that fit the moment, and, anywhere else, a click that folds
// the document preview in or out.
class BannerView : public QWidget {
  Q_OBJECT

 public:
  // The input view's flag for the document preview: read it, and set it (animated there).
  struct DocumentExpansion {
    std::function<bool()> isExpanded;
    std::function<void(bool)> setExpanded;
  };

  static constexpr int kHeight = 48;

  BannerView(ChatViewModel& session, DocumentExpansion expansion, QWidget* parent = nullptr);

  // Draws the banner again after the flag changed elsewhere (a key, a response with edits).
  void documentExpansionChanged();
  // The prompt window's note, told in the line under the status in place of the notice until it
  // is set empty again.
  void setNote(const QString& note);

  const BannerInputs& inputs() const { return inputs_; }
  QString statusText() const;
  // The line under the status; empty when none shows.
  QString noticeText() const;
  // The action group's buttons, left to right; none while the loading pill shows.
  QList<ui::Button*> buttons() const;
  // The loading pill, while a response is generated.
  QWidget* loadingPill() const { return loading_; }

 signals:
  // Refresh was clicked: the document is to be read again from its application.
  void refreshRequested();

 public:
 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void refresh();
  void rebuildActions(const QList<BannerAction>& actions);
  void run(BannerAction::Kind kind);

  QPointer<ChatViewModel> session_;
  DocumentExpansion expansion_;
  QString note_;
  BannerInputs inputs_;
  QList<BannerAction> actions_;
  PaletteLabel* status_ = nullptr;
  PaletteLabel* notice_ = nullptr;
  ui::SymbolLabel* chevron_ = nullptr;
  QHBoxLayout* actionRow_ = nullptr;
  QList<QWidget*> actionWidgets_;
  QWidget* loading_ = nullptr;
};

}  // namespace velto
