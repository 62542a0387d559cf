// Velto's entry point and composition root.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "core/Log.h"
#include "core/Settings.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("velto"));
  QApplication::setApplicationDisplayName(QStringLiteral("Velto"));

  velto::Settings settings;
  velto::Log::write(QStringLiteral("🚀 veltoApp initialized"));
  velto::Log::detail(QStringLiteral("Settings: ") + settings.filePath());
  velto::Log::detail(QStringLiteral("Backend: ") +
                     velto::Log::redactUrl(settings.backendBaseUrl()));

  QWidget window;
  window.setObjectName(QStringLiteral("main-window"));
  window.resize(480, 320);
  auto* layout = new QVBoxLayout(&window);
  auto* status = new QLabel(QObject::tr("You are signed out."), &window);
  status->setAlignment(Qt::AlignCenter);
  layout->addWidget(status);
  window.show();

  return QApplication::exec();
}
