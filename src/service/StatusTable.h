#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "core/Json.h"
#include "core/Result.h"
#include "service/BackendAPIClient.h"

namespace velto {

// How one endpoint reads the status of its response. Statuses are compared exactly: only the
// success status succeeds, and every status the table does not name is unexpected.
struct StatusTable {
  int success = 200;
  bool invalidRequestOn400 = false;  // else 400 is unexpected and the body is not read
  // The 400 text when the body is no APIError; without it such a 400 fails with the decoding
  // error.
  std::optional<QString> invalidRequestFallback;
  std::optional<QString> notFound;  // the 404 text; without it 404 is unexpected
  bool rateLimitOn429 = false;      // else 429 is unexpected
  QString serverErrorFallback;      // the 500 text when the body is no APIError

  // Nothing on the success status, else the table's error.
  Result<> check(int statusCode, QByteArrayView body) const;
  Result<> check(const BackendResponse& response) const {
    return check(response.statusCode, response.body);
  }
};

// The body of a successful response, decoded. Bodies that carry documents are parsed to the
// depth Qt's parser allows, so that a too deep document only loses its own content.
template <class T>
Result<T> decodeBody(const QByteArray& body, int maxDepth = json::kMaxDepth) {
  auto value = json::parse(body, maxDepth);
  if (!value) return fail(value.error());
  return json::decode<T>(*value);
}

// The response's envelope when the transport and the status succeeded.
template <class T>
Result<T> decodeResponse(const Result<BackendResponse>& response, const StatusTable& table,
                         int maxDepth = json::kMaxDepth) {
  if (!response) return fail(response.error());
  if (auto status = table.check(*response); !status) return fail(status.error());
  return decodeBody<T>(response->body, maxDepth);
}

// For endpoints whose successful body is not read.
inline Result<> checkResponse(const Result<BackendResponse>& response, const StatusTable& table) {
  if (!response) return fail(response.error());
  return table.check(*response);
}

}  // namespace velto
