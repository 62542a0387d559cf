#include "core/Allocator.h"

#include <malloc.h>

#include <QAbstractEventDispatcher>
#include <QTimer>

namespace velto {

namespace {

constexpr int kKeptAtTop = 16 * 1024 * 1024;

}  // namespace

void keepFreedMemoryForReuse() {
  // Blocks from 128 kB on keep their own mappings (the library no longer raises that bound on
  // its own). Serving blocks up to 4 MB from the heap as well let a stream of a million events
  // outrun its consumer now and then: a peak of hundreds of MB, the event loop held for seconds.
  mallopt(M_TRIM_THRESHOLD, kKeptAtTop);
}

void giveBackFreedMemory() {
  malloc_trim(0);
}

void giveBackFreedMemoryLater() {
  thread_local bool queued = false;
  // A thread without an event loop (the program going down) never runs it.
  if (queued || !QAbstractEventDispatcher::instance()) return;
  queued = true;
  QTimer::singleShot(0, [] {
    queued = false;
    giveBackFreedMemory();
  });
}

}  // namespace velto
