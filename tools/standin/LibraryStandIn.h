#pragma once

#include <QJsonObject>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "DataStandInSupport.h"

namespace velto::standin {

// The library endpoints: folders and documents of each user, in memory. Creations answer 201.
// Deleting a folder moves its documents to the root. Its state shares the stand-in's mutex.
class LibraryStandIn {
 public:
  explicit LibraryStandIn(std::mutex& mutex) : mutex_(mutex) {}

  void installRoutes(const UserRoute& on);
  // "folders" and "documents" of one user's seed, in the wire form.
  void seed(const std::string& userId, const QJsonObject& userSeed);

 private:
  struct Library {
    std::vector<QJsonObject> folders;    // in creation order
    std::vector<QJsonObject> documents;  // in creation order, without "folder"
  };

  // Require the mutex held.
  QJsonObject* findFolder(Library& library, const QString& id);
  QJsonObject* findDocument(Library& library, const QString& id);
  QJsonObject documentJson(const Library& library, const QJsonObject& document) const;

  void listDocuments(const std::string& user, const httplib::Request& req, httplib::Response& res);
  void createDocument(const std::string& user, const httplib::Request& req, httplib::Response& res);
  void updateDocument(const std::string& user, const httplib::Request& req, httplib::Response& res);

  std::mutex& mutex_;
  std::map<std::string, Library> users_;
};

}  // namespace velto::standin
