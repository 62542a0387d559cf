#pragma once

#include <QString>
#include <QStringView>

// The workspace's lines for whoever reads Velto's log; the tests compare against the same texts.
namespace velto::workspace_log {

// Under the quit road's line: a document whose edit could not be saved before Velto ended,
// named, never shown.
inline QString notSaved(const QString& documentName) {
  return QStringLiteral("  - Not saved: ") + documentName;
}

// The page's load: the only word of it outside the page (%1: why it did not load).
inline constexpr QStringView kPageLoaded = u"WebView finished loading";
inline constexpr QStringView kPageNotLoaded = u"WebView failed to load: %1";

// A link the page asked to open that is not let out (%1: the address, redacted).
inline constexpr QStringView kLinkRefused = u"Refused to open link: %1";

inline constexpr QStringView kBridgeRequest = u"Bridge request: %1 with id: %2";
inline constexpr QStringView kBridgeMessageInvalid = u"Invalid bridge message format";

// The page's move of a document, step by step: what it was given, where it was sent and where
// the document landed. A value the page left out or gave as null reads "nil".
namespace move {
inline constexpr QStringView kCalled = u"=== handleLibraryMoveDocument called ===";
inline constexpr QStringView kRawParams = u"Raw params: %1";
inline constexpr QStringView kParamsInvalid = u"ERROR: Invalid params structure";
inline constexpr QStringView kDocumentId = u"Document ID: %1";
inline constexpr QStringView kFolderValue = u"Folder ID value: %1";
inline constexpr QStringView kToRoot = u"Folder ID is nil or NSNull - will move to root";
inline constexpr QStringView kParsedFolder = u"Parsed folder ID: %1";
inline constexpr QStringView kMoving =
    u"Calling libraryManager.moveDocument with documentId: %1, toFolderId: %2";
inline constexpr QStringView kFailed = u"ERROR: libraryManager.moveDocument returned false";
inline constexpr QStringView kMoved = u"SUCCESS: Document moved successfully";
inline constexpr QStringView kLanded = u"Found updated document with folderId: %1";
inline constexpr QStringView kNotListed =
    u"WARNING: Document moved but not found in documents list";
inline constexpr QStringView kCompleted = u"=== handleLibraryMoveDocument completed ===";
}  // namespace move

}  // namespace velto::workspace_log
