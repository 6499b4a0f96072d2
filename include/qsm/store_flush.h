// Deferred store flushes. A process that opens and closes its tables for
// every operation (the server's workers do, once per request) may let the
// closes of its table and index stores in logging mode leave their pages in
// the environment's shared cache instead of writing and syncing each file:
// every process of the environment sees those pages, the log already holds
// every committed change, and checkpoints write the pages to the files. The
// process's CloseDatabase then takes a checkpoint first, so that a volume it
// closed cleanly has current files. Concurrent-store mode (no log) always
// writes at the close.
//
// Process-wide: set once, before the volume is opened; it is inherited by a
// fork, whose child opens the volume again.
#pragma once

void qsm_defer_store_flushes(bool on);
bool qsm_store_flushes_deferred();
