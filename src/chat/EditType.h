#pragma once

namespace velto {

// The kind of a proposed change. Nothing stores or sends it; the stream's operation names are
// mapped to it when streamed edits are converted.
enum class EditType {
  remove,   // the text in the range is deleted
  insert,   // the replacement text goes in at the range's location (length 0)
  replace,  // the text in the range is replaced by the replacement text
};

}  // namespace velto
