#pragma once

#include <QObject>
#include <chrono>

#include "updates/Updater.h"

namespace velto {

// Owns Velto's one Updater for the whole run. Created by the composition root at start-up: it
// starts the updater and configures it to check on its own once a day; a found release is only
// offered, never downloaded.
class UpdateManager : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::seconds kUpdateCheckInterval{86400};

  UpdateManager(Updater::Ports ports, QVersionNumber currentVersion, Updater::Clock clock = {},
                QObject* parent = nullptr);

  Updater& updater() { return updater_; }

 private:
  void configureUpdater();

  Updater updater_;
};

}  // namespace velto
