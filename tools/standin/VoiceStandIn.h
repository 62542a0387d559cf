#pragma once

#include <QJsonObject>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "DataStandInSupport.h"

namespace velto::standin {

// The voice endpoints: voices, voice builders and generation for each user, in memory. A
// generation adds a voice version with the builder's raw data; edits merge raw data (a
// builder's new name goes into its raw data as "name"). Its state shares the stand-in's mutex.
class VoiceStandIn {
 public:
  explicit VoiceStandIn(std::mutex& mutex) : mutex_(mutex) {}

  void installRoutes(const UserRoute& on);
  // "voices" and "voice_builders" of one user's seed, in the wire form.
  void seed(const std::string& userId, const QJsonObject& userSeed);

 private:
  struct Voices {
    std::vector<QJsonObject> voices;
    std::vector<QJsonObject> builders;
  };

  void generate(const std::string& user, const httplib::Request& req, httplib::Response& res);
  void updateBuilder(const std::string& user, const httplib::Request& req, httplib::Response& res);
  void updateVoice(const std::string& user, const httplib::Request& req, httplib::Response& res);
  // DELETE of one record named by idKey in the body.
  void remove(std::vector<QJsonObject> Voices::*list, const char* idKey, const char* notFound,
              const std::string& user, const httplib::Request& req, httplib::Response& res);

  std::mutex& mutex_;
  std::map<std::string, Voices> users_;
};

}  // namespace velto::standin
