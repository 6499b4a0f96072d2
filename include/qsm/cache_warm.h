// Reading a volume's stores into its environment's shared buffer cache, so
// that the requests of a server that has just started find their pages
// there instead of reading and checksumming each one on first use.
//
// The caller owns the open volume (a qsm_m opened by this process, after
// any fork) and closes it; nothing is returned but a code. The pages read
// go into the environment's cache, which every process attached to the
// volume shares; no store is written and no lock is held between steps.
#pragma once

#include <functional>

class qsm_m;

// Reads the pages of the volume's stores in the order requests need them:
// the index dictionaries (".IDX"), the catalog and the primary keys, the
// tables' files (".DOC"), then the postings (".POST"); other files are left
// alone; a volume whose files hold more than half of the cache is not read
// at all. Stops once half of the cache has been read (the rest stays for
// the pages the requests themselves bring in) or as soon as `stop` answers
// true (asked between pages). Each file is read in steps of a bounded
// number of pages, its handle opened and closed for each step, so a writer
// that needs the file waits at most for one step. A file that cannot be
// opened or read is skipped. 0, or -4006 when the volume is not open.
int qsm_warm_cache(qsm_m& volume, const std::function<bool()>& stop);
