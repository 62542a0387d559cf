#include "service/CompletionStreamReader.h"

#include <QNetworkReply>

#include "service/BackendAPIError.h"
#include "service/StatusTable.h"
#include "service/TransportError.h"

namespace velto {
namespace {

const StatusTable kStream{.rateLimitOn429 = true,
                          .serverErrorFallback = QStringLiteral("Internal server error")};

}  // namespace

void CompletionStreamReader::start(QNetworkReply* reply,
                                   CompletionStream::Continuation continuation,
                                   Unauthorized unauthorized) {
  // A child of the reply.
  new CompletionStreamReader(reply, std::move(continuation), std::move(unauthorized));
}

CompletionStreamReader::CompletionStreamReader(QNetworkReply* reply,
                                               CompletionStream::Continuation continuation,
                                               Unauthorized unauthorized)
    : QObject(reply),
      reply_(reply),
      continuation_(std::move(continuation)),
      unauthorized_(std::move(unauthorized)),
      parser_([this](SSEEventType type, const std::optional<QByteArray>& data) {
        yieldStreamEvent(continuation_, type, data);
      }),
      splitter_([this](QByteArrayView line) { parser_.parseLine(line); }) {
  connect(reply, &QNetworkReply::readyRead, this, &CompletionStreamReader::readAvailable);
  connect(reply, &QNetworkReply::finished, this, &CompletionStreamReader::finish);
}

bool CompletionStreamReader::isEventStream() const {
  return reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200;
}

void CompletionStreamReader::readAvailable() {
  // The body of a failed request is never parsed; it stays in the reply until the end. An
  // aborted reply (timed out) is closed and has nothing more to read.
  if (reply_->isOpen() && isEventStream()) {
    splitter_.feed(reply_->readAll());
  }
}

void CompletionStreamReader::finish() {
  const QVariant status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  if (auto transport = TransportError::of(*reply_)) {
    readAvailable();
    continuation_.finish(*transport);
  } else if (!status.isValid()) {
    continuation_.finish(BackendAPIError::invalidResponse());
  } else if (status.toInt() != 200) {
    Error error = kStream.check(status.toInt(), reply_->readAll()).error();
    if (status.toInt() == 401 && unauthorized_) {
      unauthorized_(continuation_, std::move(error));
    } else {
      continuation_.finish(std::move(error));
    }
  } else {
    readAvailable();
    splitter_.finish();
    continuation_.finish();
  }
  reply_->deleteLater();
}

}  // namespace velto
