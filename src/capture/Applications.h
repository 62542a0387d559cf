#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/FocusProbe.h"

namespace velto {

// How a field is read where the accessibility bus does not show it.
enum class Road {
  notRead,     // never driven: a key there means something else (a terminal's Ctrl+C)
  copies,      // EditFreeRoad: the field's copies, with no edit
  shiftMoves,  // PrimaryRoad: moves with Shift and what PRIMARY shows, with no edit
  marker,      // MarkerRoad: the marker's paste, copied and undone
};

// One row of the table of applications: which applications it is for, and how their fields are
// read off the bus.
struct Application {
  const char* name;  // for the log
  // Lowercase window classes or instance names (WM_CLASS) of its windows.
  QStringList windowClasses;
  // Or the toolkit its bus names (AT-SPI's Application.ToolkitName), where its window class is
  // its own (a browser or an editor built on that toolkit): matched only where no class is.
  QString toolkit;
  Road road = Road::marker;
  // On the marker road: the marker's undone paste is replaced on the redo stack by the field's own
  // copy of a character beside the caret (or of the selection), so that a Redo right after the hot
  // key changes nothing.
  bool redoStep = true;
  // Apply pastes only the changed part of the document over that part: its paste over a field
  // selected whole puts the document into the block the selection began in, which the deletion
  // keeps (every paragraph became heading text after a first heading, or joined a first list).
  bool pastesChangedPart = false;
  // On the copies road: its answers to pings come after its copy, so once it has answered them
  // after a copy key with no new clipboard owner, it copied nothing (else a copy of nothing is
  // known only when none comes within kCopyWait).
  bool answersPingsAfterItsCopy = false;
};

namespace applications {

// The row for the focused window: by its class or instance name among `known` (the classes whose
// rows apply; AccessibilityManager's `editFreeWindowClasses`), else by its toolkit, else the row
// for any other application, which leaves no marker on the redo stack.
const Application& of(const FocusedElement& element, const QStringList& known,
                      const std::optional<QString>& toolkit);
// The row of an application no one measured.
const Application& anyOther();
// The window classes of the rows with a road of their own (the capture's `editFreeWindowClasses`).
QStringList measuredClasses();
// The window classes never read unless the setting `capture/excludedWindowClasses` says
// otherwise: terminals and editors whose keys mean something else.
QStringList notReadClasses();

}  // namespace applications
}  // namespace velto
