#pragma once

#include "chat/ResponseAssembler.h"
#include "chat_model/DocumentTextProcessor.h"

namespace velto::test {

// Streamed edits placed in the document as a response places them: read as proposed edits
// (an unknown operation is dropped there), then converted.
inline DocumentTextProcessor::ConvertedEdits convertStreamed(
    const QList<StreamingEdit>& streamed, const QList<DocumentTextProcessor::TextBlock>& blocks,
    const AttributedText& document, qint64 startOrderIndex) {
  QList<ProposedEdit> proposed;
  for (const StreamingEdit& edit : streamed) {
    if (auto known = ResponseAssembler::proposedEdit(edit)) proposed.append(*known);
  }
  return DocumentTextProcessor::convertStreamingEdits(proposed, blocks, document, startOrderIndex);
}

}  // namespace velto::test
