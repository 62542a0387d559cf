#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "chat_model/LibrarySelection.h"
#include "pickers/LibraryContextNode.h"

namespace velto {

// A prompt as the user sent it, with what they chose to go with it. Handed on as a value from the
// input row to the request: nobody else holds it or changes it on the way.
struct Prompt {
  QString text;
  QStringList voiceIds;
  std::optional<QUrl> screenshot;  // only when the screenshot goes along
  LibrarySelection librarySelection;
  // The library node the request's context is read from when no passage is selected.
  std::optional<LibraryContextNode> libraryContext;

  bool operator==(const Prompt&) const = default;
};

}  // namespace velto
