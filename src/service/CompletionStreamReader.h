#pragma once

#include <QObject>

#include "service/CompletionStream.h"
#include "service/SSELineSplitter.h"
#include "service/SSEParser.h"

class QNetworkReply;

namespace velto {

// Reads the response of one completion request into its stream: a 200 body line by line as it
// arrives, through the SSE parser; any other status as one error. It lives as long as the reply
// and runs to the end of the body even when the consumer has stopped listening.
class CompletionStreamReader : public QObject {
  Q_OBJECT

 public:
  static void start(QNetworkReply* reply, CompletionStream::Continuation continuation);

 private:
  CompletionStreamReader(QNetworkReply* reply, CompletionStream::Continuation continuation);
  bool isEventStream() const;
  void readAvailable();
  void finish();

  QNetworkReply* reply_;
  CompletionStream::Continuation continuation_;
  SSEParser parser_;
  SSELineSplitter splitter_;
};

}  // namespace velto
