#pragma once

namespace velto {

// What the review panel and the review keys ask of the prompt window's flow; the flow decides and
// moves the review position.
enum class ReviewIntent {
  next,          // on to the next edit (the summary after the last)
  previous,      // back to the edit before
  accept,        // accept the current edit, then on to the next pending one
  reject,        // reject the current edit, then on to the next pending one
  rejectOrUndo,  // reject a pending current edit, undo the decision of a decided one
  undo,          // the current edit pending again, without moving
  acceptAll,     // accept every edit and stand on the summary with Apply
  apply,         // apply the accepted edits
};

}  // namespace velto
