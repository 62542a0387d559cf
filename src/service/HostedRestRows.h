#pragma once

#include <QCoroTask>
#include <QJsonObject>
#include <QString>

#include "core/Result.h"

namespace velto {

class HostedAuthClient;

// The hosted service's REST tables, read through the auth client's requests: as the signed-in
// user, or with the anonymous key when no session can be had. The client must outlive it.
class HostedRestRows {
 public:
  explicit HostedRestRows(HostedAuthClient& client) : client_(client) {}

  // One row of a table as a JSON object: `select=<columns>&<column>=eq.<value>`. No row (or
  // more than one) fails as the service's refusal (406).
  QCoro::Task<Result<QJsonObject>> selectSingle(QString table, QString columns,
                                                QString filterColumn, QString filterValue);

 private:
  HostedAuthClient& client_;
};

}  // namespace velto
