#include "core/Allocator.h"

#include <malloc.h>

#include <QAbstractEventDispatcher>
#include <QTimer>

namespace velto {

namespace {

constexpr int kKeptAtTop = 16 * 1024 * 1024;
constexpr int kLargestFromHeap = 4 * 1024 * 1024;

}  // namespace

void keepFreedMemoryForReuse() {
  // Either setting also stops the library from moving both thresholds on its own.
  mallopt(M_TRIM_THRESHOLD, kKeptAtTop);
  mallopt(M_MMAP_THRESHOLD, kLargestFromHeap);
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
