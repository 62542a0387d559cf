#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "capture/Capture.h"
#include "capture/CaptureError.h"
#include "core/AttributedText.h"
#include "core/Result.h"
#include "platform/Clipboard.h"
#include "platform/FocusProbe.h"
#include "platform/KeySender.h"

namespace velto {

class AccessibilityBus;
struct Application;
class BusRead;
class FieldDriver;
class FocusProbe;

// Reads the whole content of the focused text field of another application, with its
// formatting, the caret position and the selection.
//
// Where the application exposes the field on the desktop's accessibility bus, the text, caret and
// selection are read there and nothing is typed into the field (nor anywhere, where the bus shows
// the focus on a control that takes no text): the formatting comes from a select all and copy
// (not for a browser's plain text field), after which the caret and the selection are put back
// through the bus and checked.
//
// Elsewhere, in the applications where it was measured exact, the field is read by its copies and
// the caret and selection put back with the arrows, with no edit (EditFreeRoad). In the rest it
// drives the field as a user would: paste a marker at the caret, select all and
// copy, find the marker, undo the paste (only when the copy showed the marker in the field).
// With nothing selected (a copy just before the paste shows it) the marked copy without the
// marker is the text; with a selection, the field's own copy of it stands in for the marker.
// The user's clipboard is saved first and put back on every path, also over a copy of the field's
// that comes late. A key that cannot be sent ends the capture, after the undo of a marker that
// landed. Each step waits for the desktop's event that shows it done, within an upper bound, on
// the event loop: Velto may own the clipboard meanwhile and must answer the paste requests.
class AccessibilityManager {
 public:
  // The names the capture's users know them by.
  using Capture = velto::Capture;
  static constexpr QStringView kMarker = velto::kMarker;

  // Where the bus does not show the field, the road is the one of the application's row in the
  // table of applications (Applications.cpp), for the classes among `editFreeWindowClasses`
  // (editFreeRoadClasses(): the table's measured classes); any other application takes the row
  // for any other, the marker with the redo step. `excludedWindowClasses` are never driven: the
  // setting's list, or notReadByDefault().
  AccessibilityManager(Clipboard& clipboard, KeySender& keys, FocusProbe& focus,
                       QStringList excludedWindowClasses, AccessibilityBus* bus = nullptr,
                       QStringList editFreeWindowClasses = {});
  ~AccessibilityManager();

  static QStringList editFreeRoadClasses();
  static QStringList notReadByDefault();

  QCoro::Task<std::optional<AttributedText>> getNSAttributedStringAll();
  QCoro::Task<Capture> getNSAttributedStringAllWithCursor();
  // The same capture of one window, for a caller that holds the desktop guard: before every
  // shortcut the window must still be the active one, or the capture stops (a window that took
  // over after the marker was pasted is sent back once, so the marker can be undone) and fails
  // with CaptureError::windowChanged. Where the focus takes no text (a control the bus shows, or a
  // marked copy with nothing of its own) it fails with CaptureError::noTextField.
  QCoro::Task<Result<Capture>> captureWindow(quint64 window);
  // The focused window's row in the table of applications.
  QCoro::Task<const Application*> application();

 private:
  bool focusIsDrivable();
  void logResult(const Capture& capture);
  QCoro::Task<Capture> captureField();
  QCoro::Task<Capture> readField();

  QStringList excludedWindowClasses_;
  QStringList editFreeWindowClasses_;
  FocusProbe& focus_;
  AccessibilityBus* bus_;
  std::unique_ptr<FieldDriver> field_;
  std::unique_ptr<BusRead> busRead_;  // without a bus, none
  // The windows where a marker's paste may have landed after its capture ended.
  QSet<quint64> markerMayBeIn_;
};

}  // namespace velto
