#pragma once

#include <QCoroTask>
#include <QSet>
#include <QString>
#include <optional>

#include "capture/Capture.h"
#include "platform/AccessibilityBus.h"

namespace velto {

class FieldDriver;

// Reads a field the accessibility bus shows: its text, caret and selection are read there, and
// nothing is typed into it. A select all and copy brings the formatting (not for a browser's
// plain text field, nor when the bus's selection is not one the caret ends, as a browser tells it
// after an emoji, since it could not be put back); then the caret and selection go back through
// the bus. A field the bus rebuilds from its blocks is read until the bus agrees with itself, and
// its copy is the check that the bus showed the field.
class BusRead {
 public:
  BusRead(AccessibilityBus& bus, FieldDriver& field);

  // Nothing where the bus does not show the field's text: the marker road reads it then. Where it
  // shows the focus on a control that takes no text, a capture without text (and the failure
  // noted), no key sent.
  QCoro::Task<std::optional<Capture>> read();

 private:
  // The caret and selection put back through the bus; false where the field never took them.
  QCoro::Task<bool> putBack(AccessibleField field, qsizetype caret,
                            std::optional<TextRange> selection);
  // The field's state once two reads agree; nothing where the bus keeps changing.
  QCoro::Task<std::optional<AccessibleFieldState>> settled(AccessibleField field,
                                                           AccessibleFieldState first);

  AccessibilityBus& bus_;
  FieldDriver& field_;
  // The fields on the bus (service and object) whose copy offered no rich form: a plain text
  // editor's field, never copied again for formatting it does not have.
  QSet<QString> plainFields_;
};

}  // namespace velto
