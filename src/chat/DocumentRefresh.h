#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <optional>

namespace velto {

class ChatViewModel;
class Scheduler;
class TargetWindow;

// The refresh of a session's document: the field it came from read again while the session is
// idle, landed in the session (ChatViewModel::landCapture), and the badge that tells for a while
// what came (the words read, the application, when). Its session stays alive until a refresh
// ends.
class DocumentRefresh : public QObject {
  Q_OBJECT

 public:
  struct Info {
    qsizetype wordCount = 0;
    QString appName;
    QDateTime timestamp;
    bool operator==(const Info&) const = default;
  };
  static constexpr int kBadgeMs = 3000;

  DocumentRefresh(ChatViewModel& session, TargetWindow& target, Scheduler& scheduler,
                  QObject* parent = nullptr);

  // Reads the field again and lands what it read; only while the session is idle (the prompt
  // window's flow decides when, and gives the keys back afterwards).
  QCoro::Task<> run();

  // A refreshed document landed: the badge shows it for kBadgeMs, unless a later refresh shows
  // its own meanwhile.
  void showBadge(qsizetype wordCount, QString appName);
  const std::optional<Info>& badge() const { return badge_; }

 signals:
  void badgeChanged();

 private:
  ChatViewModel& session_;
  TargetWindow& target_;
  Scheduler& scheduler_;
  std::optional<Info> badge_;
  quint64 badgeGeneration_ = 0;  // the badge is cleared only by its own timer
};

}  // namespace velto
