#pragma once

#include <QList>
#include <QUuid>
#include <QWidget>
#include <functional>

#include "chat_model/ChatState.h"
#include "chat_model/TextEdit.h"
#include "ui/Palette.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velto {

class AttributedStringDebugViewModel;
class AttributedTextView;

// One edit of the redline tab's list: the decision symbol (a button that steps the decision),
// the kind badge, the "From:" and "To:" texts cut to one line each, and "[location:length]".
class LLMEditRowView : public QWidget {
  Q_OBJECT

 public:
  LLMEditRowView(TextEdit edit, std::function<void(const QUuid&)> onToggle,
                 QWidget* parent = nullptr);

  const TextEdit& edit() const { return edit_; }
  QToolButton& toggleButton() const { return *toggle_; }

  static QString rangeText(const DocumentRange& range);

 private:
  TextEdit edit_;
  std::function<void(const QUuid&)> onToggle_;
  QToolButton* toggle_ = nullptr;
};

// The "LLM Redline" tab of the attributed-string inspector over its model: state badge and
// decision buttons, the running turn's thinking and message, the document with the redline, the
// edit list, and the prompt row. It only lays out the model's state, rebuilt on each of its
// change signals, and forwards actions.
class LLMRedlineView : public QWidget {
  Q_OBJECT

 public:
  // The badge of a chat state: nothing for idle.
  struct StateBadge {
    QString text;
    QString icon;
    ui::PaletteColor colour;
    bool operator==(const StateBadge&) const = default;
  };
  static std::optional<StateBadge> stateBadge(ChatState state);

  explicit LLMRedlineView(AttributedStringDebugViewModel& model, QWidget* parent = nullptr);

  AttributedStringDebugViewModel& model() const { return model_; }
  QList<LLMEditRowView*> rows() const;

 private:
  QWidget* buildHeader();
  QWidget* buildContent();
  QWidget* buildInput();
  void bindModel();
  void refresh();
  void refreshRows();
  // Steps one edit's decision as its row shows it: pending → accepted → rejected → pending.
  void toggle(const LLMEditRowView& row);

  AttributedStringDebugViewModel& model_;

  QWidget* stateBadge_ = nullptr;
  QWidget* decisionButtons_ = nullptr;
  QPushButton* acceptAll_ = nullptr;
  QPushButton* rejectAll_ = nullptr;
  QPushButton* apply_ = nullptr;

  QWidget* thinkingSection_ = nullptr;
  QPlainTextEdit* thinkingText_ = nullptr;
  QWidget* responseSection_ = nullptr;
  QLabel* responseText_ = nullptr;
  QWidget* documentSection_ = nullptr;
  AttributedTextView* documentView_ = nullptr;
  QWidget* emptyState_ = nullptr;
  QWidget* editList_ = nullptr;
  QLabel* editListTitle_ = nullptr;
  QVBoxLayout* editRows_ = nullptr;

  QCheckBox* includeScreenshot_ = nullptr;
  QLineEdit* promptField_ = nullptr;
  QPushButton* send_ = nullptr;
  QWidget* sendSpinner_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace velto
