#pragma once

#include <chrono>

// The bounds of the waits of the capture and the write-back: each wait ends on its desktop event,
// and these are only its upper bound.
namespace velto::capture {

using namespace std::chrono_literals;

// How long a window sent back to the front may take to become active.
inline constexpr auto kActivationWait = 500ms;
// The longest waits for the application's paste of the marker and for its copy: a slow
// application gets the time the fixed pauses between the keys used to give it.
inline constexpr auto kFetchWait = 500ms;
inline constexpr auto kCopyWait = 400ms;
// A paste that keeps asking for formats is under way (AbiWord asks for twenty-odd, one by one,
// before it reads the text, and handles the keys that come meanwhile inside its paste: on a busy
// machine the asking took over a second, and a select all and copy sent then became what it
// pasted). Its fetch is waited for while each request comes within the wait for a fetch of the
// one before, up to this.
inline constexpr auto kPasteAskLimit = 5s;
// A paste may read the clipboard in several requests (a browser asks for the targets and the
// text twice, the last ~30 ms after the first): the marker, or the document written back, stays
// on offer until the application has asked for nothing for this long.
inline constexpr auto kPasteQuiet = 80ms;
inline constexpr auto kPasteReadWait = 500ms;
// How long after a copy another may still follow it (a browser's earlier copy landing first),
// and how many such copies are waited for at most.
inline constexpr auto kCopyQuiet = 50ms;
inline constexpr int kCopyBurst = 4;
// How long the user's clipboard, put back after the marker's copies, is watched for a copy that
// still comes.
inline constexpr auto kRestoreWatch = 250ms;
// How long a copy that missed its wait may still come and take the clipboard from the user's;
// the copy of the field with the marker is waited for as long, since only it tells whether the
// marker is in the field, and so is the copy of a field the bus shows text in, for its formatting.
inline constexpr auto kLateCopyWait = 5000ms;
// An editor that shows its selection in PRIMARY takes it a while after a move with Shift
// (KWrite: 9 to 20 ms, on a later turn of its event loop), and takes nothing with nothing
// selected. It has handled the move once it has answered this many pings, each sent as the one
// before was answered (KWrite: after its take in 600 of 600 moves, idle, under load and stopped
// for 300 ms in between), within the wait; a window that takes no pings is given the shorter
// wait for the take.
inline constexpr int kPingRounds = 3;
inline constexpr auto kHandledWait = 2s;
inline constexpr auto kPrimaryWait = 250ms;
// The longest selection that an undo dropped which is selected again with the arrows.
inline constexpr int kReselectLimit = 400;
// Between two arrows to a window that takes no pings (FieldDriver::pressArrow waits for its
// answers elsewhere): AbiWord, busy after a paste or an undo, took a burst of presses sent at once
// for fewer (six of ten; one of seven, now and then, with 5 ms between them).
inline constexpr auto kArrowGap = 20ms;

// A rich field the bus rebuilds from its blocks (Firefox's) lags behind the field: the first read
// after a change of the page, or of the caret, showed the state before it (once in three; the
// next read, 25 to 60 ms later, showed the field). The field is read until two reads, this far
// apart, agree, for this long at most.
inline constexpr auto kBlocksSettlePoll = 20ms;
inline constexpr auto kBlocksSettleWait = 500ms;

// The write-back (TargetWindow). How long it waits for a running capture or refresh to end.
inline constexpr auto kTurnWait = 5s;
// How long the application may take to fetch the document it pastes (a long one takes a while),
// and to stop reading it.
inline constexpr auto kDocumentFetchWait = 2s;
inline constexpr auto kDocumentReadWait = 1s;
// How long a field read back on the accessibility bus may take to show the pasted document, and
// how often it is read meanwhile.
inline constexpr auto kLandWait = 2s;
inline constexpr auto kLandPoll = 20ms;

}  // namespace velto::capture
