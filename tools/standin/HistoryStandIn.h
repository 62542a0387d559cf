#pragma once

#include <QJsonObject>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "DataStandInSupport.h"

namespace velto::standin {

// The generation history of each user, in memory, in pages of 20, newest first: what the seed
// gives, in that order, after the prompts answered since. Its state shares the stand-in's mutex.
class HistoryStandIn {
 public:
  explicit HistoryStandIn(std::mutex& mutex) : mutex_(mutex) {}

  void installRoutes(const UserRoute& on);
  // "history" of one user's seed, in the wire form.
  void seed(const std::string& userId, const QJsonObject& userSeed);
  // An answered prompt, at the top of the user's history. Takes the mutex.
  void record(const std::string& userId, const QString& prompt, const QString& generatedText);

 private:
  std::mutex& mutex_;
  std::map<std::string, std::vector<QJsonObject>> users_;
};

}  // namespace velto::standin
