#pragma once

#include <QString>

#include "core/Log.h"

// The lines of the voice and history managers for whoever reads Velto's log. The voice
// manager's lines carry no class name and the history's failure no emoji: the system's own texts.
// A builder is named by its short id, never by its name.
namespace velto::data_log {

// Fetching the builders (VoiceManager::refreshVoiceBuilders).
inline Log::Line refreshCalled() {
  return {Log::Level::info, QStringLiteral("🔄 refreshVoiceBuilders called")};
}
inline Log::Line emptyShowingLoading() {
  return {Log::Level::info, QStringLiteral("📊 Empty state - showing loading")};
}
inline Log::Line fetchingBuilders() {
  return {Log::Level::info, QStringLiteral("🌐 Fetching voice builders from API")};
}
inline Log::Line buildersFetched(qsizetype count) {
  return {Log::Level::info, QStringLiteral("✅ API returned %1 builders").arg(count)};
}
inline Log::Line buildersNotFetched(const QString& reason) {
  return {Log::Level::error, QStringLiteral("❌ Error fetching voice builders: ") + reason};
}

// Merging a fetched list into the held one (VoiceManager::mergeVoiceBuilders).
inline Log::Line mergeCalled() {
  return {Log::Level::info, QStringLiteral("🔄 mergeVoiceBuilders called")};
}
inline Log::Line currentBuildersCount(qsizetype count) {
  return {Log::Level::info, QStringLiteral("📊 Current builders count: %1").arg(count)};
}
inline Log::Line newBuildersCount(qsizetype count) {
  return {Log::Level::info, QStringLiteral("📊 New builders count: %1").arg(count)};
}
inline Log::Line firstLoad(qsizetype count) {
  return {Log::Level::info, QStringLiteral("✅ First load - setting %1 builders").arg(count)};
}
inline Log::Line builderAdded(const QString& shortId) {
  return {Log::Level::info, QStringLiteral("➕ New builder added: ") + shortId};
}
inline Log::Line builderUnchanged(const QString& shortId) {
  return {Log::Level::info, QStringLiteral("✅ Builder %1 unchanged").arg(shortId)};
}
inline Log::Line builderUpdated(const QString& shortId, const QString& from, const QString& to) {
  return {Log::Level::info,
          QStringLiteral("🔄 Builder %1 updated: %2 -> %3").arg(shortId, from, to)};
}
inline Log::Line buildersRemoved(qsizetype count) {
  return {Log::Level::info, QStringLiteral("➖ Builders removed: %1").arg(count)};
}
inline Log::Line mergeSummary(int added, int updated, int unchanged, qsizetype removed) {
  return {Log::Level::info, QStringLiteral("📈 Summary: +%1 ~%2 =%3 -%4")
                                .arg(added)
                                .arg(updated)
                                .arg(unchanged)
                                .arg(removed)};
}
inline Log::Line applyingChanges() {
  return {Log::Level::info, QStringLiteral("🎬 Applying changes with animation")};
}
inline Log::Line noChanges() {
  return {Log::Level::info, QStringLiteral("⏭️ No changes detected - skipping update")};
}

// Changes made here, not fetched.
inline Log::Line addBuilderCalled(const QString& shortId) {
  return {Log::Level::info, QStringLiteral("➕ addVoiceBuilder called for: ") + shortId};
}
inline Log::Line updateBuilderCalled(const QString& shortId) {
  return {Log::Level::info, QStringLiteral("🔄 updateVoiceBuilderLocally called for: ") + shortId};
}
inline Log::Line builderUpdatedAndSorted() {
  return {Log::Level::info, QStringLiteral("✅ Builder updated and re-sorted")};
}
inline Log::Line updateVoiceCalled(const QString& shortId) {
  return {Log::Level::info, QStringLiteral("🔄 updateVoiceLocally called for: ") + shortId};
}
inline Log::Line voiceUpdated() {
  return {Log::Level::info, QStringLiteral("✅ Voice updated locally")};
}

// VeltoHistoryManager: a page of history that did not load; the page shows the error too.
inline Log::Line historyNotLoaded(const QString& reason) {
  return {Log::Level::error, QStringLiteral("Error loading history: ") + reason};
}

}  // namespace velto::data_log
