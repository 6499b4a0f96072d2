// Processes that open volumes only to read: the dump, export and listing
// tools say so once, before their first open. Their opens are then left out
// of the count in "__db.stat", which is there to tell the next opener that a
// writer ended without closing (the concurrent-store refusal -4024, the
// logging-mode recovery). A reader that dies, however it comes, thus leaves
// nothing behind; while it lives the attach lock still shows it attached
// (qsm_m::volume_in_use), and it joins or rebuilds the environment as any
// opener does.
//
// Process-wide: set once, before the volume is opened; inherited by a fork.
// Each open remembers whether it was counted, so its close matches it.
#pragma once

void qsm_opens_only_to_read(bool on);
bool qsm_opens_only_to_read();
