/*
 * Puts the user's clipboard back after a capture and has the clipboard guard it against field
 * copies that arrive late. copyLate starts a count, copySent adds to it, and keepRestored reads
 * and clears that state in one go.
 */
#include "capture/ClipboardKeeper.h"

#include <utility>

#include "capture/CaptureTimings.h"
#include "core/Log.h"
#include "platform/FocusProbe.h"

namespace velto {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

ClipboardKeeper::ClipboardKeeper(Clipboard& clipboard, FocusProbe& focus)
    : clipboard_(clipboard), focus_(focus) {}

void ClipboardKeeper::copySent() {
  if (lateCopyOwners_) ++copiesSinceLate_;
}

// Only the first late copy records the owner count, and that copy counts itself as the first one
// owed.
void ClipboardKeeper::copyLate(quint64 owners) {
  if (lateCopyOwners_) return;
  lateCopyOwners_ = owners;
  copiesSinceLate_ = 1;
}

void ClipboardKeeper::keepRestored(const ClipboardContents& user, std::optional<quint64> target,
                                   std::chrono::milliseconds watch) {
  clipboard_.restore(user);
  const std::optional<quint64> late = std::exchange(lateCopyOwners_, std::nullopt);
  const int copies = std::exchange(copiesSinceLate_, 0);
  // The copies that came after their wait, before now, were put back over just now.
  const qsizetype came = late ? qsizetype(clipboard_.ownerChanges() - *late) : 0;
  // Owner changes since the recorded count are copies that already came. For example, owners
  // counted at 10, three copies sent since and a count of 11 now leave two still to come, which
  // are kept against for kLateCopyWait rather than the watch.
  const int stillToCome = std::max(0, copies - int(came));
  if (came > 0) {
    Log::write(u"⚠️ ClipboardKeeper: A late copy took the clipboard; putting it back"_s);
  }
  if (stillToCome == 0 && watch <= 0ms) return;
  if (stillToCome > 0) {
    Log::write(
        u"⚠️ ClipboardKeeper: A copy is still to come; keeping the user's clipboard over it"_s);
  }
  // With no target and no focused element the window stays 0.
  quint64 window = target.value_or(0);
  if (!window) {
    const auto element = focus_.focusedElement();
    if (element) window = element->window;
  }
  // At least one copy is always kept against, so a watch with nothing owed still guards for its
  // own span.
  clipboard_.keepAgainstLateCopy(user, window, std::max(stillToCome, 1),
                                 stillToCome > 0 ? capture::kLateCopyWait : watch);
}

}  // namespace velto
