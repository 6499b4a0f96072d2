// External merge sort of text lines in unsigned byte order (as sort(1) with
// LC_ALL=C): bounded memory, sorted runs spilled to temporary files in /tmp
// and merged in groups of 16, stably. Every line ends with "\n" on output
// (a last line without one gets one); duplicates are kept.
//
// Process-wide state (buffer sizes, temporary file list): one sort at a
// time per process.
#pragma once

#include <cstddef>

// Sorts the lines of the inputs into the output; "-" is standard input /
// standard output. Returns 0, or -1 on failure after writing
// "EROR(<errno>) <message>: <file>" to the diagnostics error stream
// (share/diagnostics.h); the output may then
// be incomplete and the temporary files of the call are removed.
int sort(const char* const* files, int nfiles, const char* outfile);

// Fixed memory figures of the buffer sizing: 64 MiB total, a quarter of it
// available.
double physmem_total();
double physmem_available();

// Overrides the default sort-buffer size in bytes (0 restores the computed
// default). The sort then spills runs sooner; tests use it to exercise the
// multi-round merge on small inputs.
void sort_set_default_buffer_size(size_t bytes);

// Directory of the temporary run files, "/tmp" unless set (nullptr or ""
// restores it). Tests point it at their own directory.
void sort_set_temp_dir(const char* dir);
