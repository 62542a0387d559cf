#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

#include "core/Result.h"

namespace velto {

// One proposed edit as the backend streams it; the edit conversion gives the fields meaning.
struct StreamingEdit {
  QString operation;
  std::optional<QString> position;
  std::optional<QString> id;
  std::optional<QString> formatSameAs;
  std::optional<QString> text;
  QString reason;
  std::optional<QString> dbId;

  static Result<StreamingEdit> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const StreamingEdit&) const = default;
};

// The data records of the stream's events.
struct StreamingSession {
  QString chatSessionId;
  static Result<StreamingSession> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const StreamingSession&) const = default;
};

struct StreamingMessageDelta {
  QString delta;
  static Result<StreamingMessageDelta> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const StreamingMessageDelta&) const = default;
};

struct StreamingThinkingDelta {
  QString delta;
  static Result<StreamingThinkingDelta> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const StreamingThinkingDelta&) const = default;
};

struct StreamingEditsPayload {
  QList<StreamingEdit> edits;
  static Result<StreamingEditsPayload> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const StreamingEditsPayload&) const = default;
};

struct StreamingUsage {
  qint64 inputTokens = 0;
  qint64 outputTokens = 0;
  static Result<StreamingUsage> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const StreamingUsage&) const = default;
};

struct StreamingError {
  QString message;
  static Result<StreamingError> fromJson(const QJsonValue& value);
  QJsonObject toJson() const;
  bool operator==(const StreamingError&) const = default;
};

// The typed events of the completion stream. Plain values.
struct StreamEvent {
  struct Session {
    QString chatSessionId;
    bool operator==(const Session&) const = default;
  };
  struct Message {
    QString delta;
    bool operator==(const Message&) const = default;
  };
  struct Thinking {
    QString delta;
    bool operator==(const Thinking&) const = default;
  };
  struct Edits {
    QList<StreamingEdit> edits;
    bool operator==(const Edits&) const = default;
  };
  struct Usage {
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    bool operator==(const Usage&) const = default;
  };
  struct Error {
    QString message;
    bool operator==(const Error&) const = default;
  };
  struct Done {
    bool operator==(const Done&) const = default;
  };

  std::variant<Session, Message, Thinking, Edits, Usage, Error, Done> value;

  template <class T>
  const T* as() const {
    return std::get_if<T>(&value);
  }
  bool operator==(const StreamEvent&) const = default;
};

}  // namespace velto
