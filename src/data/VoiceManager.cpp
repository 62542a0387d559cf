/*
 * Keeps the signed-in user's voices and voice builders and applies to them the results of the
 * requests that VoiceEndpoints sends. Each operation that changes local state takes a user ticket
 * before it awaits and touches the lists only while the ticket is current. Results for a user who
 * has left still go back to the caller but are not stored. Stored builder lists pass through
 * sortedByUpdate, and every list assignment goes through setVoices or setVoiceBuilders, which
 * publish the property and post a notification.
 */
#include "data/VoiceManager.h"

#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <chrono>

#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "core/NotificationNames.h"
#include "core/Published.h"
#include "data/LogLines.h"

namespace velto {

using namespace Qt::StringLiterals;

namespace {

// UTF-16 units sort surrogates below U+E000..U+FFFF; moving them above gives code point order.
char32_t codePointKey(char16_t unit) {
  // E000..FFFF map to D800..F7FF and surrogates D800..DFFF map to F800..FFFF. A surrogate, which
  // begins a code point above U+FFFF, then sorts above every unit from U+E000 up.
  if (unit >= 0xe000) return unit - 0x800;
  if (unit >= 0xd800) return unit + 0x2000;
  return unit;
}

// Compares at the first differing unit, mapped through codePointKey; when one text is a prefix of
// the other, the shorter one sorts first.
bool codePointLess(QStringView a, QStringView b) {
  const qsizetype common = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < common; ++i) {
    if (a[i] != b[i]) return codePointKey(a[i].unicode()) < codePointKey(b[i].unicode());
  }
  return a.size() < b.size();
}

// Most recently changed first, by updatedAt as text; equal texts keep their order.
QList<VoiceBuilder> sortedByUpdate(QList<VoiceBuilder> builders) {
  std::stable_sort(builders.begin(), builders.end(),
                   [](const VoiceBuilder& a, const VoiceBuilder& b) {
                     // The arguments are swapped to make the order descending: the updatedAt text
                     // that compares greater comes first.
                     return codePointLess(b.updatedAt, a.updatedAt);
                   });
  return builders;
}

QString shortId(const QString& id) {
  // The first eight UTF-16 units, or the whole id if it is shorter; used only in log lines.
  return id.left(8);
}

}  // namespace

VoiceManager::VoiceManager(BackendAPIClient& backend, AuthenticationManager& account,
                           NotificationCenter& notifications)
    : endpoints_(backend),
      notifications_(notifications),
      user_(account, this, [this] { clear(); }) {}

void VoiceManager::clear() {
  setVoices({});
  setVoiceBuilders({});
  setLoading(false);
  setError(std::nullopt);
}

QCoro::Task<Result<QList<Voice>>> VoiceManager::fetchVoices() {
  const auto ticket = user_.ticket();
  auto voices = co_await endpoints_.fetchVoices();
  // A failure, or a result that arrives for a user who has left, is returned but not stored.
  if (voices && ticket.current()) {
    setVoices(*voices);
  }
  co_return voices;
}

QCoro::Task<Result<QList<VoiceBuilder>>> VoiceManager::fetchVoiceBuilders() {
  const auto ticket = user_.ticket();
  auto builders = co_await endpoints_.fetchVoiceBuilders();
  if (!builders) co_return builders;
  // Sorting happens before the ticket check, so the caller gets the sorted list even when it is
  // not stored.
  auto sorted = Result<QList<VoiceBuilder>>(sortedByUpdate(std::move(*builders)));
  if (ticket.current()) {
    setVoiceBuilders(*sorted);
  }
  co_return sorted;
}

QCoro::Task<Result<QString>> VoiceManager::createVoiceBuilder() {
  co_return co_await endpoints_.createVoiceBuilder();
}

QCoro::Task<Result<QString>> VoiceManager::generateVoice(QString voiceBuilderId) {
  co_return co_await endpoints_.generateVoice(std::move(voiceBuilderId));
}

QCoro::Task<Result<>> VoiceManager::updateVoiceBuilder(QString voiceBuilderId,
                                                       std::optional<QString> name,
                                                       std::optional<RawData> rawData) {
  const auto ticket = user_.ticket();
  // rawData is copied into the request so that the same value can be applied locally afterwards;
  // the name is sent but never applied locally.
  auto updated = co_await endpoints_.updateVoiceBuilder(voiceBuilderId, std::move(name), rawData);
  if (updated && ticket.current()) {
    applyBuilderUpdateLocally(voiceBuilderId, rawData);
  }
  co_return updated;
}

QCoro::Task<Result<>> VoiceManager::updateVoice(QString voiceVersionId, RawData rawData) {
  const auto ticket = user_.ticket();
  auto updated = co_await endpoints_.updateVoice(voiceVersionId, rawData);
  if (updated && ticket.current()) {
    applyVoiceUpdateLocally(voiceVersionId, rawData);
  }
  co_return updated;
}

QCoro::Task<Result<>> VoiceManager::deleteVoice(QString voiceVersionId) {
  const auto ticket = user_.ticket();
  auto deleted = co_await endpoints_.deleteVoice(voiceVersionId);
  if (deleted && ticket.current()) {
    QList<Voice> voices = voices_;
    // Removes every voice with that id, not just the first one.
    voices.removeIf([&](const Voice& voice) { return voice.id == voiceVersionId; });
    setVoices(std::move(voices));
  }
  co_return deleted;
}

QCoro::Task<Result<>> VoiceManager::deleteVoiceBuilder(QString voiceBuilderId) {
  const auto ticket = user_.ticket();
  auto deleted = co_await endpoints_.deleteVoiceBuilder(voiceBuilderId);
  if (deleted && ticket.current()) {
    QList<VoiceBuilder> builders = voiceBuilders_;
    builders.removeIf([&](const VoiceBuilder& builder) { return builder.id == voiceBuilderId; });
    setVoiceBuilders(std::move(builders));
  }
  co_return deleted;
}

QCoro::Task<> VoiceManager::loadVoices() {
  const auto ticket = user_.ticket();
  // Reloading over a non-empty list leaves isLoading as it is, so the old list stays shown; the
  // error is cleared either way.
  if (voices_.isEmpty()) {
    setLoading(true);
  }
  setError(std::nullopt);
  const auto voices = co_await fetchVoices();
  // On success, fetchVoices has already stored the list; after a user change, clear has already
  // reset isLoading and error.
  if (!ticket.current()) co_return;
  if (!voices) {
    setError(voices.error().description());
  }
  setLoading(false);
}

QCoro::Task<> VoiceManager::refreshVoiceBuilders() {
  const auto ticket = user_.ticket();
  Log::write(data_log::refreshCalled());
  if (voiceBuilders_.isEmpty()) {
    Log::write(data_log::emptyShowingLoading());
    setLoading(true);
  }
  setError(std::nullopt);
  Log::write(data_log::fetchingBuilders());
  auto builders = co_await fetchVoiceBuilders();
  if (!ticket.current()) co_return;
  // On success, the list goes through mergeVoiceBuilders; on failure, the description is both
  // logged and kept in error.
  if (builders) {
    Log::write(data_log::buildersFetched(builders->size()));
    mergeVoiceBuilders(std::move(*builders));
  } else {
    Log::write(data_log::buildersNotFetched(builders.error().description()));
    setError(builders.error().description());
  }
  setLoading(false);
}

void VoiceManager::mergeVoiceBuilders(QList<VoiceBuilder> builders) {
  // Sorted first, so merged, which is built in incoming order, comes out sorted as well.
  const QList<VoiceBuilder> incoming = sortedByUpdate(std::move(builders));
  Log::write(data_log::mergeCalled());
  Log::write(data_log::currentBuildersCount(voiceBuilders_.size()));
  Log::write(data_log::newBuildersCount(incoming.size()));
  // Over an empty list everything is new: the incoming list is assigned as it is, with no
  // counting.
  if (voiceBuilders_.isEmpty()) {
    Log::write(data_log::firstLoad(incoming.size()));
    setVoiceBuilders(incoming);
    return;
  }

  // The list comes from outside and may name one id twice: the first copy stands for it.
  QHash<QString, VoiceBuilder> current;
  for (const VoiceBuilder& builder : voiceBuilders_) {
    if (!current.contains(builder.id)) current.insert(builder.id, builder);
  }
  int added = 0;
  int updated = 0;
  int unchanged = 0;
  QList<VoiceBuilder> merged;
  for (const VoiceBuilder& builder : incoming) {
    const auto found = current.constFind(builder.id);
    if (found == current.constEnd()) {
      Log::write(data_log::builderAdded(shortId(builder.id)));
      merged.append(builder);
      ++added;
      continue;
    }
    // A matching updatedAt keeps the held copy, so its local fields survive; any different
    // updatedAt, earlier or later, takes the incoming builder.
    if (found->updatedAt == builder.updatedAt) {
      Log::write(data_log::builderUnchanged(shortId(builder.id)));
      merged.append(*found);
      ++unchanged;
    } else {
      Log::write(
          data_log::builderUpdated(shortId(builder.id), found->updatedAt, builder.updatedAt));
      merged.append(builder);
      ++updated;
    }
    // Erasing each matched id leaves in current only the builders the incoming list lacks, and
    // these never enter merged. For example, with A, B and C held and B (new time) and D incoming,
    // B is updated, D is added, A and C are removed, and merged holds B and D. A second copy of an
    // id in the incoming list counts as added.
    current.erase(found);
  }
  const qsizetype removed = current.size();
  if (removed > 0) {
    Log::write(data_log::buildersRemoved(removed));
  }
  Log::write(data_log::mergeSummary(added, updated, unchanged, removed));
  // When every incoming builder matched unchanged and none were removed, nothing is assigned, so
  // no signal and no notification go out.
  if (added > 0 || updated > 0 || removed > 0) {
    Log::write(data_log::applyingChanges());
    setVoiceBuilders(std::move(merged));
  } else {
    Log::write(data_log::noChanges());
  }
}

void VoiceManager::addVoiceBuilder(const VoiceBuilder& builder) {
  Log::write(data_log::addBuilderCalled(shortId(builder.id)));
  QList<VoiceBuilder> builders = voiceBuilders_;
  builders.append(builder);
  // Assigned twice: first with the builder appended at the end, then sorted. Each assignment emits
  // and posts.
  setVoiceBuilders(builders);
  setVoiceBuilders(sortedByUpdate(std::move(builders)));
}

void VoiceManager::updateVoiceBuilderLocally(const VoiceBuilder& builder) {
  Log::write(data_log::updateBuilderCalled(shortId(builder.id)));
  QList<VoiceBuilder> builders = voiceBuilders_;
  // Removes every builder with that id, appends the given one and sorts, so a builder not held yet
  // is simply added. Each of the three assignments emits and posts.
  builders.removeIf([&](const VoiceBuilder& existing) { return existing.id == builder.id; });
  setVoiceBuilders(builders);
  builders.append(builder);
  setVoiceBuilders(builders);
  setVoiceBuilders(sortedByUpdate(std::move(builders)));
  Log::write(data_log::builderUpdatedAndSorted());
}

void VoiceManager::updateVoiceLocally(const Voice& voice) {
  Log::write(data_log::updateVoiceCalled(shortId(voice.id)));
  // Replaces only the first voice with that id; when none matches, nothing is assigned.
  for (qsizetype i = 0; i < voices_.size(); ++i) {
    if (voices_[i].id == voice.id) {
      QList<Voice> voices = voices_;
      voices[i] = voice;
      setVoices(std::move(voices));
      break;
    }
  }
  Log::write(data_log::voiceUpdated());
}

void VoiceManager::applyBuilderUpdateLocally(const QString& voiceBuilderId,
                                             const std::optional<RawData>& rawData) {
  const auto found = std::find_if(voiceBuilders_.cbegin(), voiceBuilders_.cend(),
                                  [&](const VoiceBuilder& b) { return b.id == voiceBuilderId; });
  if (found == voiceBuilders_.cend()) {
    return;
  }
  VoiceBuilder updated = *found;
  // A builder without raw data starts from an empty map. With rawData absent, the map stays as it
  // was, yet rawData is still set and updatedAt renewed.
  RawData merged = updated.rawData.value_or(RawData());
  if (rawData) merged.insert(*rawData);
  updated.rawData = std::move(merged);
  // The fresh time is given the same text format that sortedByUpdate compares when the builder is
  // re-sorted.
  updated.updatedAt = currentTimestamp();
  updateVoiceBuilderLocally(updated);
}

void VoiceManager::applyVoiceUpdateLocally(const QString& voiceVersionId, const RawData& rawData) {
  const auto found = std::find_if(voices_.cbegin(), voices_.cend(),
                                  [&](const Voice& v) { return v.id == voiceVersionId; });
  if (found == voices_.cend()) {
    return;
  }
  Voice updated = *found;
  // Here rawData is always given; the voice keeps its place in the list, because
  // updateVoiceLocally replaces it in place.
  updated.rawData.insert(rawData);
  updated.updatedAt = currentTimestamp();
  updateVoiceLocally(updated);
}

QString VoiceManager::currentTimestamp() {
  using namespace std::chrono;
  // Microseconds since the epoch. The whole seconds come from the millisecond QDateTime and the
  // six fraction digits from micros % 1000000, zero-padded: 1700000000000005 µs ends in
  // ".000005Z". The C locale keeps the digits ASCII.
  const qint64 micros = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  const QDateTime time = QDateTime::fromMSecsSinceEpoch(micros / 1000, Qt::UTC);
  return QLocale::c().toString(time, u"yyyy-MM-dd'T'HH:mm:ss."_s) +
         u"%1Z"_s.arg(micros % 1'000'000, 6, 10, QLatin1Char('0'));
}

void VoiceManager::setVoices(QList<Voice> value) {
  publish(this, voices_, std::move(value), &VoiceManager::voicesChanged);
  // The notification follows every assignment, so listeners outside the property bindings also
  // learn of each change.
  notifications_.post(notification::kVoicesChanged);
}

void VoiceManager::setVoiceBuilders(QList<VoiceBuilder> value) {
  publish(this, voiceBuilders_, std::move(value), &VoiceManager::voiceBuildersChanged);
  notifications_.post(notification::kVoiceBuildersChanged);
}

void VoiceManager::setLoading(bool value) {
  publish(this, isLoading_, value, &VoiceManager::isLoadingChanged);
}

void VoiceManager::setError(std::optional<QString> value) {
  publish(this, error_, std::move(value), &VoiceManager::errorChanged);
}

}  // namespace velto
