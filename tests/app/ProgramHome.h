#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include "StandIn.h"
#include "TestSupport.h"
#include "core/Settings.h"

namespace velto::test {

// What a program prints on its standard output, once it has ended (at most 5 s).
inline QString run(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(5000);
  return QString::fromUtf8(process.readAllStandardOutput());
}

// A private home for the real program: its settings point at the stand-in, and its environment
// keeps its configuration, data, state, runtime files and login item inside the home.
struct ProgramHome {
  QTemporaryDir home;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

  explicit ProgramHome(const standin::StandIn& standIn) {
    const auto toQ = [](const std::string& text) { return QString::fromStdString(text); };
    writeSetting(settingsFile(), Settings::kAuthProjectUrl, toQ(standIn.baseUrl()));
    writeSetting(settingsFile(), Settings::kAuthAnonKey, toQ(standIn.anonKey()));
    writeSetting(settingsFile(), Settings::kAuthSignInSite, toQ(standIn.baseUrl()));
    writeSetting(settingsFile(), Settings::kBackendBaseUrl, toQ(standIn.apiBaseUrl()));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    environment.insert(QStringLiteral("VELTO_CONFIG"), settingsFile());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  }

  QString settingsFile() const { return home.filePath(QStringLiteral("velto.conf")); }

  // A browser that only records the addresses it is asked to open (openedAddresses()) and the
  // environment it got (openedEnvironment()). With no desktop to ask, Qt opens addresses with
  // xdg-open, which this one stands in for.
  bool recordBrowser() {
    QFile browser(home.filePath(QStringLiteral("bin/xdg-open")));
    if (!QDir().mkpath(home.filePath(QStringLiteral("bin"))) ||
        !browser.open(QIODevice::WriteOnly)) {
      return false;
    }
    browser.write(
        "#!/bin/sh\nenv >\"$VELTO_TEST_OPENED.env\"\necho \"$1\" >>\"$VELTO_TEST_OPENED\"\n");
    browser.close();
    browser.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("VELTO_TEST_OPENED"), opened());
    environment.insert(QStringLiteral("PATH"), home.filePath(QStringLiteral("bin")) + u':' +
                                                   environment.value(QStringLiteral("PATH")));
    environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
    return true;
  }

  QString opened() const { return home.filePath(QStringLiteral("opened.txt")); }

  // The variables of the browser's last start.
  QProcessEnvironment openedEnvironment() const {
    QProcessEnvironment variables;
    QFile file(opened() + QStringLiteral(".env"));
    if (!file.open(QIODevice::ReadOnly)) return variables;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
      const qsizetype at = line.indexOf(u'=');
      if (at > 0) variables.insert(line.left(at), line.mid(at + 1));
    }
    return variables;
  }

  QStringList openedAddresses() const {
    QFile file(opened());
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }
};

}  // namespace velto::test
