#pragma once

// One capture, or one write-back, against a real application's field, and whether it did what a
// user needs: the field's text, caret and selection read, the field and the user's clipboard left
// as they were, and a write-back that landed exactly (or said it did not).
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "CaptureTally.h"
#include "CaptureTiming.h"
#include "X11FieldPreparation.h"
#include "capture/AccessibilityManager.h"
#include "capture/StoredFocusManager.h"
#include "capture/TargetWindow.h"
#include "platform/x11/AtSpiBus.h"
#include "platform/x11/X11Clipboard.h"
#include "platform/x11/X11FocusProbe.h"
#include "platform/x11/X11KeySender.h"
#include "platform/x11/X11PermissionProbe.h"

namespace velto::bench {

// One application under test.
struct Application {
  QString name;  // as --editors names it
  const test::FieldApplication* field;
  bool extended;      // only with --extended (or named)
  bool rich = false;  // its field keeps formatting: a write-back's bold must show

  QString program() const { return QString::fromUtf8(field->program); }  // empty for ours
  bool exposed() const { return field->road == test::FieldRoad::bus; }   // read on the bus
  bool ours() const { return field->road == test::FieldRoad::editor; }
  bool paragraphPage() const { return field->road == test::FieldRoad::paragraphs; }
};

class CaptureCheck {
 public:
  CaptureCheck();

  // Starts the application and waits until its field shows where it is read from; a reason when
  // it could not.
  std::optional<QString> start(const Application& application);
  void stop();

  // One capture of the case; nothing when the field or the clipboard could not be set up.
  std::optional<Outcome> run(const test::FieldPreparation& which, int index, QString& setupError);
  // One write-back of the edited document over the field prepared fresh; nothing when the field
  // could not be prepared.
  std::optional<WriteBackOutcome> writeBack(QString& setupError);

 private:
  const QString& document() const;
  std::optional<QString> prepare(const test::FieldPreparation& preparation);
  QString fieldText();
  test::TestEditor& editor() { return static_cast<test::TestEditor&>(*app_); }
  void checkFieldOnBus(const test::ExpectedField& expected, Outcome& outcome);
  void checkEditor(const test::TestEditor::State& before, Outcome& outcome);
  void probeField(const test::ExpectedField& expected, Outcome& outcome);

  const QByteArray png_;
  QTemporaryDir folder_;
  X11Clipboard clipboard_;
  X11KeySender x11Keys_;
  X11FocusProbe probe_;
  X11PermissionProbe permissions_;
  AtSpiBus bus_;
  test::FieldPreparer preparer_{clipboard_, bus_};
  Timeline timeline_;
  TimedBus timedBus_{bus_, timeline_};
  TimedKeys keys_{x11Keys_, timeline_};
  AccessibilityManager capture_{clipboard_, keys_,
                                probe_,     {QStringLiteral("xterm")},
                                &timedBus_, AccessibilityManager::editFreeRoadClasses()};
  StoredFocusManager storedFocus_{probe_, permissions_, {QStringLiteral("xterm")}};
  TargetWindow target_{
      TargetDesktop{clipboard_, keys_, probe_, storedFocus_, capture_, &timedBus_}};
  const Application* application_ = nullptr;
  std::unique_ptr<test::DesktopApp> app_;
  bool pageShown_ = false;  // a paragraph page has shown its field
};

}  // namespace velto::bench
