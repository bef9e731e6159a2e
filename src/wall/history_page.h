// The reader's page of earlier one-liners, which the sysop turns on with
// ZORPY_HISTORY=N: after the current one-liner and its key, the N before it
// from the history, newest first, each in its own colour under its author
// (and board, for one from another board), eight to a screen.
#ifndef ZORPY_WALL_HISTORY_PAGE_H_
#define ZORPY_WALL_HISTORY_PAGE_H_

#include <string_view>

#include "wall/wall_visit.h"

namespace zorpy {

// The most one-liners the page shows; a greater ZORPY_HISTORY counts as this.
inline constexpr int kMostHistoryShown = 99;
inline constexpr int kHistoryPerScreen = 8;

// ZORPY_HISTORY's value: a whole number from 1 up (kMostHistoryShown at
// most); unset, 0 or anything else is 0, the page off.
int ParseHistoryCount(std::string_view text);

// Shows the page of the `count` one-liners before the one on the wall
// (`wall_shown`: the reader showed a saved one-liner), a screen at a time,
// each screen waiting for a key, which is left in LastKey as typed; an
// upper-case "Q" there ends the listing, as at the reader's prompt. Shows
// nothing when the history holds none (or cannot be opened); a read error
// ends the run as a display file's does.
void ShowHistoryPage(WallVisit visit, int count, bool wall_shown);

}  // namespace zorpy

#endif  // ZORPY_WALL_HISTORY_PAGE_H_
