// Silencing standard output around a call whose console lines must not
// reach the screen (the client library prints while it requests). Init
// flushes and points descriptor 1 at the null device, keeping a duplicate;
// Close flushes and puts the kept descriptor back. Process-wide: one
// silencing at a time, from one thread.
#pragma once

// 0, or -1 when the null device or a duplicate cannot be had (nothing is
// changed then).
int RedirectStdoutInit();
// 0, or -1 when nothing was silenced.
int RedirectStdoutClose();
