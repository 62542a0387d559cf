#pragma once

#include <QString>

#include "core/Log.h"

// The pickers' lines for whoever reads Velto's log: each step of building the library context,
// and what the user does in a tree picker. Documents are named by their ids, never by their names
// (a document is named after its first words).
namespace velto::pickers_log {

// Building the context block (LibraryContextExtractor::extractContext).
inline Log::Line extractionStarted() {
  return {Log::Level::debug, QStringLiteral("🔍 LibraryContextExtractor: Starting extraction")};
}
inline Log::Line hasSelection(bool has) {
  return {Log::Level::debug, QStringLiteral("🔍 LibraryContextExtractor: Has selection: ") +
                                 (has ? QStringLiteral("true") : QStringLiteral("false"))};
}
inline Log::Line selectedDocumentCount(qsizetype count) {
  return {Log::Level::debug,
          QStringLiteral("🔍 LibraryContextExtractor: Selected document count: %1").arg(count)};
}
inline Log::Line noSelection() {
  return {Log::Level::debug,
          QStringLiteral("🔍 LibraryContextExtractor: No selection, so no library context")};
}
inline Log::Line processingDocument(const QString& documentId) {
  return {Log::Level::debug,
          QStringLiteral("🔍 LibraryContextExtractor: Processing document ID: ") + documentId};
}
// `headings`: the quoted heading ids, or what stands for the whole document.
inline Log::Line selectedHeadings(const QString& headings) {
  return {Log::Level::debug,
          QStringLiteral("🔍 LibraryContextExtractor: Selected headings for document: ") + headings};
}
inline Log::Line contentExtracted(qsizetype length) {
  return {Log::Level::debug,
          QStringLiteral("🔍 LibraryContextExtractor: Extracted content length: %1").arg(length)};
}
inline Log::Line contentNotExtracted(const QString& documentId) {
  return {Log::Level::warning,
          QStringLiteral("🔍 LibraryContextExtractor: Failed to extract content for document: ") +
              documentId};
}
inline Log::Line noContentParts() {
  return {Log::Level::debug,
          QStringLiteral(
              "🔍 LibraryContextExtractor: No content parts extracted, so no library context")};
}
inline Log::Line finalLength(qsizetype length) {
  return {Log::Level::debug,
          QStringLiteral("🔍 LibraryContextExtractor: Final XML length: %1").arg(length)};
}

// One document's part (LibraryContextExtractor::extractDocumentContent).
inline Log::Line lookingForDocument(const QString& documentId) {
  return {Log::Level::debug,
          QStringLiteral("🔍 LibraryContextExtractor.extractDocumentContent: Looking for "
                         "document: ") +
              documentId};
}
// `documentIds`: the quoted ids of the documents held.
inline Log::Line availableDocuments(const QString& documentIds) {
  return {Log::Level::debug,
          QStringLiteral("🔍 LibraryContextExtractor.extractDocumentContent: Available "
                         "documents: ") +
              documentIds};
}
inline Log::Line documentNotFound() {
  return {Log::Level::warning,
          QStringLiteral("🔍 LibraryContextExtractor.extractDocumentContent: Document not found!")};
}
inline Log::Line documentFound(const QString& documentId) {
  return {Log::Level::debug,
          QStringLiteral("🔍 LibraryContextExtractor.extractDocumentContent: Found document: ") +
              documentId};
}
inline Log::Line extractingWholeDocument() {
  return {Log::Level::debug, QStringLiteral("🔍 LibraryContextExtractor.extractDocumentContent: "
                                            "Extracting entire document")};
}
inline Log::Line documentNotParsed() {
  return {Log::Level::warning, QStringLiteral("🔍 LibraryContextExtractor.extractDocumentContent: "
                                              "Failed to parse document content")};
}

// The tree picker's keys and selections.
inline Log::Line escapePressed() {
  return {Log::Level::info, QStringLiteral("🔵 TreePicker: Escape key pressed")};
}
inline Log::Line spacePressed() {
  return {Log::Level::info, QStringLiteral("🔵 TreePickerModel: Space key pressed")};
}
inline Log::Line librarySelectionChanged() {
  return {Log::Level::info, QStringLiteral("🔵 TreePickerModel: Library selection changed")};
}
inline Log::Line voiceSelectionChanged() {
  return {Log::Level::info, QStringLiteral("🔵 TreePickerModel: Voice selection changed")};
}
// `state` as SelectionState names it ("partial").
inline Log::Line documentSelectionState(const QString& documentId, const QString& state) {
  return {
      Log::Level::info,
      QStringLiteral("🔵 TreePickerModel: Document %1 selection state: %2").arg(documentId, state)};
}
inline Log::Line documentDeselected(const QString& documentId) {
  return {Log::Level::info, QStringLiteral("🔵 TreePickerModel: Deselected document ") + documentId};
}
inline Log::Line documentSelected(const QString& documentId) {
  return {Log::Level::info,
          QStringLiteral("🔵 TreePickerModel: Selected entire document ") + documentId};
}

}  // namespace velto::pickers_log
