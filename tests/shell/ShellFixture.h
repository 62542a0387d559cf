#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <cmath>
#include <memory>

#include "AccountFixture.h"
#include "Artifacts.h"
#include "capture/PermissionsManager.h"
#include "platform/sim/MemoryClipboard.h"
#include "platform/sim/SimAccessibilityBus.h"
#include "platform/sim/SimAppearanceMonitor.h"
#include "platform/sim/SimDesktop.h"
#include "service/HostedSignInPages.h"
#include "service/OnboardingManager.h"
#include "shell/SchemeColor.h"
#include "ui/ImageAssets.h"
#include "ui/Palette.h"

namespace velto::test {

inline const char* nameOf(Appearance appearance) {
  return appearance == Appearance::dark ? "dark" : "light";
}

inline double luminance(const QColor& color) {
  const auto channel = [](double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
         0.0722 * channel(color.blueF());
}

inline double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a);
  const double lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The shell's services as the program composes them: the account and the backend over the
// stand-in, onboarding, the hosted sign-in pages (on the stand-in's loopback address, with the
// recording browser), and the permission monitor over the simulated desktop's probe and
// accessibility bus (off, as on most desktops). The
// appearance is the simulated one, which the palette follows as it follows the desktop's.
class ShellFixture : public AccountFixture {
 protected:
  void SetUp() override {
    appearance.onChange([](Appearance now) { ui::Palette::setCurrent(now); });
    ui::Palette::setCurrent(appearance.appearance());
  }

  void TearDown() override { ui::Palette::setCurrent(Appearance::light); }

  // Builds the services; with a signed-in user when one is given, and waits until the account
  // and onboarding have settled.
  void launch(std::optional<std::string> userId = std::nullopt) {
    if (userId) storeSession(*userId);
    launchAccount();
    onboarding = std::make_unique<OnboardingManager>(*backend, *account);
    signInPages = std::make_unique<HostedSignInPages>(QUrl(toQ(standIn.baseUrl())), browser);
    waitUntilRestored();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !onboarding->isLoading(); }, 10000));
  }

  // The permission monitor over the probe's answers, after a check (a window showing the
  // statuses asked for it) and the bus's first answer.
  void startPermissions(bool accessibility, bool screenRecording) {
    desktop.accessibilityGranted = accessibility;
    desktop.screenRecordingGranted = screenRecording;
    permissions = std::make_unique<PermissionsManager>(desktop, launcher, &bus);
    permissions->updatePermissionStatuses();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return permissions->accessibilityBusStatus() != AccessibilityBusStatus::unknown; },
        10000));
  }

  // The probe answers otherwise, and the monitor checks now.
  void setGranted(bool accessibility, bool screenRecording) {
    desktop.accessibilityGranted = accessibility;
    desktop.screenRecordingGranted = screenRecording;
    permissions->updatePermissionStatuses();
  }

  // Shows the view as a window of its own and gives it the keyboard focus.
  static void showActive(QWidget& view) {
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  }

  // Saves what the view draws in both appearances as <name>-light.png and <name>-dark.png.
  void saveScreenshots(QWidget& view, const QString& name) {
    for (const Appearance shown : {Appearance::light, Appearance::dark}) {
      appearance.setAppearance(shown);
      QApplication::processEvents();
      EXPECT_TRUE(saveArtifact(view.grab().toImage(),
                               name + QLatin1Char('-') + QLatin1String(nameOf(shown))));
    }
    appearance.setAppearance(Appearance::light);
  }

  // The welcome text, in the scheme colour, reads at 4.5:1 on every pixel of the background
  // picture behind it (the panel at the view's top left), in both appearances.
  static void expectReadableOnBackground(const QWidget& view, const QWidget& text, QSize panel,
                                         ui::ImageAssets::ContentMode mode) {
    const QRect behind(text.mapTo(&view, QPoint()), text.size());
    for (const Appearance shown : {Appearance::light, Appearance::dark}) {
      QImage background(panel, QImage::Format_ARGB32);
      background.fill(Qt::transparent);
      QPainter painter(&background);
      ui::ImageAssets::paint(painter, QStringLiteral("OnboardingWindowBackground"),
                             QRectF(QPointF(), QSizeF(panel)), shown, mode);
      painter.end();
      double worst = 21;
      for (int y = behind.top(); y <= behind.bottom(); ++y) {
        for (int x = behind.left(); x <= behind.right(); ++x) {
          worst = std::min(worst, contrast(background.pixelColor(x, y), shell::schemeColor(shown)));
        }
      }
      EXPECT_GE(worst, 4.5) << text.objectName().toStdString() << ", " << nameOf(shown);
    }
  }

  SimAppearanceMonitor appearance;
  MemoryClipboard clipboard;
  SimDesktop desktop{clipboard};
  SimAccessibilityBus bus;
  QList<std::pair<QString, QStringList>> launched;
  PermissionsManager::Launcher launcher = [this](const QString& program,
                                                 const QStringList& arguments) {
    launched.append({program, arguments});
    return true;
  };
  std::unique_ptr<OnboardingManager> onboarding;
  std::unique_ptr<HostedSignInPages> signInPages;
  std::unique_ptr<PermissionsManager> permissions;
};

}  // namespace velto::test
