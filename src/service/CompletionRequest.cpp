/*
 * Converts a completion request to and from the backend's JSON body, and measures its prompt and
 * context in grapheme clusters.
 */
#include "service/CompletionRequest.h"

#include "core/Json.h"
#include "core/Unicode.h"

namespace velto {
namespace {
// Turns the ASCII member names used below into JSON keys.
QString key(const char* name) {
  return QString::fromLatin1(name);
}
}  // namespace

Result<CompletionRequest> CompletionRequest::fromJson(const QJsonValue& value) {
  json::ObjectReader reader(value);
  CompletionRequest request{
      .userPrompt = reader.required<QString>(key("userPrompt")),
      .userContext = reader.required<QString>(key("userContext")),
      .screenshot = reader.optional<QString>(key("screenshot")),
      .voiceVersionIds = reader.optional<QStringList>(key("voiceVersionIds")),
      .userAdditionalContext = reader.optional<QString>(key("userAdditionalContext")),
      .chatSessionId = reader.optional<QString>(key("chatSessionId")),
  };
  // All six reads run before finish, which turns the request built from them into the Result
  // returned here.
  return reader.finish(std::move(request));
}

QJsonObject CompletionRequest::toJson() const {
  // The two required members are written even when empty.
  QJsonObject object{{key("userPrompt"), userPrompt}, {key("userContext"), userContext}};
  json::insertOptional(object, key("screenshot"), screenshot);
  json::insertOptional(object, key("voiceVersionIds"), voiceVersionIds);
  json::insertOptional(object, key("userAdditionalContext"), userAdditionalContext);
  json::insertOptional(object, key("chatSessionId"), chatSessionId);
  return object;
}

// Counts the prompt first, then the context, in the order of RequestLengths' fields.
RequestLengths RequestLengths::of(const CompletionRequest& request) {
  return {graphemeCount(request.userPrompt), graphemeCount(request.userContext)};
}

}  // namespace velto
