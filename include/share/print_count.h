// Progress counters of the long jobs: each call rewrites a fixed-width field
// at the end of the current console line in place (backspaces, then the
// right-aligned text). Writes to standard output without flushing or a line
// end; the caller ends the line. Not meant for several threads at once.
#pragma once

#include <string>

// Opens the field: `width` blanks, no line end.
void init_print_count(int width);
// The value in decimal.
void print_count(int value, int width);
// The value, then "%(I)" (share of a term map written into an index store).
void print_count2(int value, int width);
// The value, then "%(F)" (share of a term map spilled to a file).
void print_count3(int value, int width);
// The value, then "%(I)" (share of a merge of spill files).
void print_count4(int value, int width);
// Heads of the bulk index jobs, ending in the eight blanks of a field.
void print_index_basic_section(const std::string& secname, const std::string& idxtype);
void print_index_virtual_section(const std::string& secname, const std::string& idxtype);
