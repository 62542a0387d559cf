#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "inspectors/host/DeveloperWindowHost.h"
#include "inspectors/streaming/StreamingDebugView.h"

namespace velto {

class BackendAPIClient;
class NotificationCenter;
class TokenProvider;

// Opens the streaming inspector whenever "showStreamingDebugWindow" is posted: each time a new
// window with a new view and model, in place of the one before. The composition root makes it
// at start-up and keeps it for the whole run.
class StreamingDebugController : public QObject {
  Q_OBJECT

 public:
  // "showStreamingDebugWindow"
  static const QString& notificationName();

  StreamingDebugController(NotificationCenter& notifications, TokenProvider& account,
                           BackendAPIClient& backend, QObject* parent = nullptr);

  void showWindow();

  // The window shown last, also once the user closed it; null before the first show.
  QWidget* window() const { return host_.window(); }
  StreamingDebugView* view() const { return view_; }

 private:
  QWidget* createWindow();

  TokenProvider& account_;
  BackendAPIClient& backend_;
  DeveloperWindowHost host_;
  QPointer<StreamingDebugView> view_;
};

}  // namespace velto
