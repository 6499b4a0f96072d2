// The command line of quarvel_dump: its option table (letters
// "acdiIph:n:x:t:r:s:f:", arguments "home", "db", "schema", "table",
// "recid", "secname", "output") read into an option_t, and its usage text.
//
// getopt's globals make the scan single-threaded.
#pragma once

#include "dump/option_t.h"

// 0 when the command line is accepted; 1 after the usage text when it is
// not (unknown letter, missing argument, no word, a word left over).
int get_options(int argc, char** argv, option_t& opt);
// The usage text on standard output; 0.
int usage();
