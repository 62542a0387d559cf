#pragma once

#include <QString>
#include <QStringList>

#include "core/Log.h"

// The workspace's lines for whoever reads Velto's log; the tests compare against the same texts.
// The page's and the bridge's own lines are plain, with no emoji or class: the system's own
// texts.
namespace velto::workspace_log {

// What the page could not save as the workspace went (WorkspacePageView): how many, then the
// documents and voices by their ids and the file they are kept in (none: not kept), never their
// names or text (a document is named after its first words).
inline Log::Line unsavedBeforeLeaving(qsizetype count, bool answered) {
  return {Log::Level::warning,
          QStringLiteral("WorkspacePageView: Unsaved changes before leaving the workspace: ") +
              QString::number(count) +
              (answered ? QString() : QStringLiteral(" (the page did not answer)"))};
}
inline Log::Line notSaved(const QStringList& ids, const QString& keptIn) {
  const QString what = QStringLiteral("  - Not saved: ") + ids.join(QStringLiteral(", "));
  return {Log::Level::warning,
          keptIn.isEmpty() ? what : what + QStringLiteral(", kept in ") + keptIn};
}
inline Log::Line notKept(const QStringList& ids, const QString& reason) {
  return {Log::Level::error,
          notSaved(ids, {}).text + QStringLiteral(", not kept in a file: ") + reason};
}

// The page (WebViewStore): its load, the first word of it outside the page.
inline Log::Line pageLoaded() {
  return {Log::Level::info, QStringLiteral("WebView finished loading")};
}
inline Log::Line pageNotLoaded(const QString& reason) {
  return {Log::Level::error, QStringLiteral("WebView failed to load: ") + reason};
}
inline Log::Line darkModeNotInjected(const QString& reason) {
  return {Log::Level::error, QStringLiteral("Error injecting initial dark mode: ") + reason};
}
inline Log::Line messageNotSent(const QString& reason) {
  return {Log::Level::error, QStringLiteral("Error sending message to React: ") + reason};
}
inline Log::Line saveNotAnswered() {
  return {Log::Level::warning,
          QStringLiteral("WebViewStore: The page did not answer the save before leaving")};
}

// A link the page asked to open; `address` is already redacted. One that is not let out, and
// one the browser did not take (WebViewStore for the page's links, BridgeMethods for
// "app.openUrl").
inline Log::Line linkRefused(const QString& address) {
  return {Log::Level::warning, QStringLiteral("WebViewStore: Refused to open link: ") + address};
}
inline Log::Line linkNotOpened(const QString& address) {
  return {Log::Level::warning, QStringLiteral("WebViewStore: Could not open link: ") + address};
}
inline Log::Line bridgeLinkNotOpened(const QString& address) {
  return {Log::Level::warning, QStringLiteral("BridgeMethods: Could not open link: ") + address};
}

// The bridge (BridgeDispatcher, BridgeMethods).
inline Log::Line bridgeRequest(const QString& method, const QString& id) {
  return {Log::Level::debug, QStringLiteral("Bridge request: %1 with id: %2").arg(method, id)};
}
inline Log::Line bridgeMessageInvalid() {
  return {Log::Level::warning, QStringLiteral("Invalid bridge message format")};
}
inline Log::Line currentUserUnknown(const QString& reason) {
  return {Log::Level::error, QStringLiteral("Failed to get current user: ") + reason};
}

// Moving a document ("library.moveDocument"), step by step; `params`, `folder` and `target`
// as bridge::describe gives them.
inline Log::Line moveCalled() {
  return {Log::Level::debug, QStringLiteral("=== handleLibraryMoveDocument called ===")};
}
inline Log::Line moveParams(const QString& params) {
  return {Log::Level::debug, QStringLiteral("Raw params: ") + params};
}
inline Log::Line moveParamsInvalid() {
  return {Log::Level::error, QStringLiteral("ERROR: Invalid params structure")};
}
inline Log::Line moveDocumentId(const QString& documentId) {
  return {Log::Level::debug, QStringLiteral("Document ID: ") + documentId};
}
inline Log::Line moveFolderValue(const QString& folder) {
  return {Log::Level::debug, QStringLiteral("Folder ID value: ") + folder};
}
inline Log::Line moveToRoot() {
  return {Log::Level::debug,
          QStringLiteral("Folder ID is absent or null - will move to the library's root")};
}
inline Log::Line moveFolderParsed(const QString& target) {
  return {Log::Level::debug, QStringLiteral("Parsed folder ID: ") + target};
}
inline Log::Line moveCalling(const QString& documentId, const QString& target) {
  return {Log::Level::debug,
          QStringLiteral("Calling libraryManager.moveDocument with documentId: %1, toFolderId: %2")
              .arg(documentId, target)};
}
inline Log::Line moveFailed() {
  return {Log::Level::error, QStringLiteral("ERROR: libraryManager.moveDocument returned false")};
}
inline Log::Line moveSucceeded() {
  return {Log::Level::info, QStringLiteral("SUCCESS: Document moved successfully")};
}
inline Log::Line movedDocumentFolder(const QString& folder) {
  return {Log::Level::debug, QStringLiteral("Found updated document with folderId: ") + folder};
}
inline Log::Line movedDocumentNotListed() {
  return {Log::Level::warning,
          QStringLiteral("WARNING: Document moved but not found in documents list")};
}
inline Log::Line moveCompleted() {
  return {Log::Level::debug, QStringLiteral("=== handleLibraryMoveDocument completed ===")};
}

}  // namespace velto::workspace_log
