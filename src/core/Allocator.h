#pragma once

namespace velto {

// How the program runs the C library's allocator. The redline, the transcript and the stream
// build and drop megabytes in bursts; with the library's defaults the heap's top goes back to the
// system after every burst and is faulted in again on the next (a page fault per 4 kB, which
// costs more than the work at a few thousand edits). Freed memory is instead kept for reuse while
// the program works, and given back once a turn has ended.

// Keeps up to 16 MB free at the top of each heap. Called once, first thing in main.
void keepFreedMemoryForReuse();

// Gives every page the allocator holds free back to the system, in every heap. Takes a moment on
// a large heap: call it where nothing waits, after a turn.
void giveBackFreedMemory();

// Gives freed memory back on a later turn of this thread's event loop, once for any number of
// calls before it runs: the work that ended drops what it held first.
void giveBackFreedMemoryLater();

}  // namespace velto
