// The stop of a tool that has a database volume open. Once Install ran,
// SIGINT, SIGTERM and SIGPIPE only raise a process-wide flag: the tool's
// loops look at it after the document (key, term) in hand, close what they
// opened and go no further, so the volume is closed cleanly whatever stopped
// the run. A closed output pipe ends a run as Ctrl-C does: the write that
// met it fails (EPIPE) and later output is lost, nothing else.
//
// A run that a stop signal cut short ends non-zero, whatever path its main
// takes: the end of the process (the return from main, or exit) flushes the
// standard streams and ends with the stop status.
//
// The handler only stores the signal number. Library loops may look at the
// flag too: it stays down in a process that never installs (the server).
#pragma once

#include <signal.h>

namespace tool_stop {

// Installs the handler for the three signals. With `restart` a system call
// that a signal cuts short is taken up again (SA_RESTART); a tool that waits
// for an answer passes false so that the wait ends at once. `status`: the
// exit status of a stopped run, 0 for 128 + the signal's number.
void Install(bool restart = true, int status = 0);

// Whether a stop signal arrived.
bool Requested();

// The first stop signal that arrived; 0 when none.
int Signal();

// Adds the three signals to `set` (for a tool that blocks them around a
// wait).
void AddTo(sigset_t& set);

}  // namespace tool_stop
