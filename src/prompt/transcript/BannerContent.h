#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "chat_model/ChatState.h"
#include "prompt/transcript/TranscriptText.h"

namespace velto {

// What the status banner is drawn from: a few values of the chat session and the input view's
// expansion flag.
struct BannerInputs {
  ChatState state = ChatState::idle;
  QString sourceApp;
  qsizetype wordCount = 0;  // of the current document
  QDateTime captureTime;
  std::optional<EditCounts> review;  // the open redline's edits; nothing when none is open
  bool documentExpanded = false;
  bool canUndo = false;
  bool canApply = false;
  // The document's formatting could not be read: it is plain text, and so is what Apply writes.
  bool formattingNotRead = false;
  // Reading the field could not put its caret or selection back.
  bool caretNotPutBack = false;
  // Velto's marker may be in the field's document.
  bool markerMayBeLeft = false;
  // Why the field could not be read, while no document of it is held.
  std::optional<QString> captureFailure;
  // What the prompt window tells for a while (why a key did nothing, a prompt not sent); empty
  // when it tells nothing.
  QString note;
};

// One item of the banner's action group.
struct BannerAction {
  enum class Kind { previous, refresh, apply, open, loading };

  Kind kind = Kind::refresh;
  QString iconName;  // a symbol of the IconRegistry; empty for the loading pill
  QString label;
  QStringList keys;  // the key hint, as KeyboardShortcutIndicator names keys
  bool enabled = true;

  // Apply and Open stand out; Previous and Refresh do not.
  bool primary() const;
  bool operator==(const BannerAction&) const = default;
};

// "Generating suggestions", "Velto is ready to help", "Mail · 1,234 words · 3:45 PM" (the count
// grouped as the locale writes numbers), "Mail · Text not read" when its field could not be read,
// or the review summary ("1 suggestion to review", "2 accepted · 0 rejected · 1 remaining", counts
// never grouped) followed by " · " and what the main action does.
QString bannerStatusText(const BannerInputs& inputs);

// The line under the status: the window's note while it tells one; else, while the document lacks
// formatting its field has, so that no Apply replaces the user's formatting unannounced,
// "Formatting not read · Apply leaves it out"; why the field could not be read, when it could not;
// empty otherwise.
QString bannerNotice(const BannerInputs& inputs);

// The actions that fit the state, left to right.
QList<BannerAction> bannerActions(const BannerInputs& inputs);

}  // namespace velto
