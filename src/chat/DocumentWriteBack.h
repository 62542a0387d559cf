#pragma once

#include <QCoroTask>
#include <QObject>
#include <optional>

#include "chat/ChatDesktop.h"
#include "core/AttributedText.h"

namespace velto {

// The write-back of a session's document into the application it came from: the document on the
// clipboard, pasted over the whole content of the field, but only into that window; the caret
// then put at the offset where the field shows it; Velto's window brought back to the front. The
// clipboard keeps the document. Its owner stays alive until a write ends.
class DocumentWriteBack : public QObject {
  Q_OBJECT

 public:
  explicit DocumentWriteBack(ChatDesktop desktop, QObject* parent = nullptr);

  // True when the application took the document; why not is told in the log. `field`, where
  // given, is the document the field holds now: only what changed from it may be pasted.
  QCoro::Task<bool> write(AttributedText document, std::optional<qsizetype> caret,
                          std::optional<AttributedText> field = std::nullopt);

 private:
  void returnFocusToApp();

  ChatDesktop desktop_;
};

}  // namespace velto
