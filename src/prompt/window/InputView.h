#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "prompt/input/InputViewModel.h"
#include "prompt/transcript/DocumentRefreshBadge.h"

class QAbstractAnimation;
class QScrollArea;

namespace velto {

class AdditionalInfoRow;
namespace ui {
class Label;
}
class BannerView;
class InputRedlineView;
class LibraryManager;
class MessageListView;
class TextInputSection;
class VoiceManager;

// The root view of the prompt window, 600 wide, top to bottom: one scroll area without bars
// holding the transcript and the document (the preview, the "Empty Document" note, or what to do
// when the field could not be read), the status banner with the refresh badge over its top edge,
// a divider, and the input area (the context chips over the prompt editor). Its state and logic
// are its InputViewModel's.
//
// Its keys are the prompt flow's (PromptKeys): the view itself takes none.
//
// The focus field follows the keyboard focus: textEditor exactly while the prompt editor has it
// in the active window. Who gets the keys when the window comes forward is the flow's decision.
class InputView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 600;

  InputView(InputViewContext context, VoiceManager& voices, LibraryManager& library,
            QWidget* parent = nullptr);
  ~InputView() override;

  InputViewModel& model() { return *model_; }
  QScrollArea* transcriptArea() const { return area_; }
  MessageListView* messageList() const { return messages_; }
  InputRedlineView* preview() const { return preview_; }
  QWidget* topSpacer() const { return spacer_; }
  QWidget* emptyDocumentNote() const { return note_; }
  QString emptyDocumentNoteText() const;
  BannerView* banner() const { return banner_; }
  DocumentRefreshBadge* refreshBadge() const { return badge_; }
  AdditionalInfoRow* infoRow() const { return row_; }
  TextInputSection* textInput() const { return input_; }
  // The screenshot's file could not be written: it no longer goes along, and its chip says so.
  void screenshotNotSaved();

 public:
  static inline const QString kEmptyDocument = QStringLiteral("Empty Document");
  // In its place when the field could not be read: nothing was read, and the user can try again.
  static inline const QString kTextNotRead =
      QStringLiteral("Couldn't read the text · Click into it, then press the hot key again");
  // Over a window Velto does not read, where another try reads nothing either.
  static inline const QString kApplicationNotRead =
      QStringLiteral("Velto does not read this application's text");

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildLayout();
  void handleAppear();
  QCoro::Task<> loadLibrary();
  void updateLibraryContextNodes();
  void updateDocumentSection();
  void updateRefreshBadge();
  void placeRefreshBadge();
  QAbstractAnimation* slideBadge(QWidget* badge, bool entering);
  void followFocus(QWidget* now);

  std::shared_ptr<ChatViewModel> chat_;
  VoiceManager& voices_;
  LibraryManager& library_;
  Scheduler& scheduler_;
  std::unique_ptr<InputViewModel> model_;
  bool appeared_ = false;

  QScrollArea* area_ = nullptr;
  MessageListView* messages_ = nullptr;
  QWidget* spacer_ = nullptr;
  QWidget* previewRow_ = nullptr;
  InputRedlineView* preview_ = nullptr;
  QWidget* note_ = nullptr;
  ui::Label* noteText_ = nullptr;
  QWidget* strip_ = nullptr;
  BannerView* banner_ = nullptr;
  QPointer<DocumentRefreshBadge> badge_;
  AdditionalInfoRow* row_ = nullptr;
  TextInputSection* input_ = nullptr;
  // Compared only, never called: the transcript's clicks come from these.
  const QObject* transcriptContent_ = nullptr;
  const QObject* transcriptViewport_ = nullptr;
};

}  // namespace velto
