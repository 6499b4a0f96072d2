// The dump tool's option table and usage text.
#include <iostream>

#include "dump/dump_options.h"

// Prints to standard output and returns 0, whatever led to the call.
int usage() {
    std::cout << "\nusage: quarvel_dump -acdip -h home -n db \n"
              << "\t [-x schema] [-t table] [-r recid] [-s secname] [-f output]\n\n"
              << "\t-a: schema dump \n"
              << "\t-c: catalog dump \n"
              << "\t-d: document dump \n"
              << "\t-i: dump index term only \n"
              << "\t-I: dump index term and postinfo\n"
              << "\t-p: primary key dump \n"
              << "\t-h: home directory \n"
              << "\t-n: database name \n"
              << "\t-x: schema name \n"
              << "\t-t: table name \n"
              << "\t-r: record id \n"
              << "\t-s: section name \n"
              << "\t-f: output file name \n\n";
    return 0;
}

// The letters are described twice and must agree: a colon in the string marks a letter that takes
// a value, and the table gives that value's name, or nullptr for a plain flag. So "h:" goes with
// {'h', "home"}. Letters and names are those that dump_m::set_flag and dump_m::set_argument
// accept, so a new option has to be added there too.
int get_options(int argc, char** argv, option_t& opt) {
    static const std::vector<option_letter_t> kTable = {
        {'a', nullptr}, {'c', nullptr},   {'d', nullptr},  {'i', nullptr},  {'I', nullptr},
        {'p', nullptr}, {'h', "home"},    {'n', "db"},     {'x', "schema"}, {'t', "table"},
        {'r', "recid"}, {'s', "secname"}, {'f', "output"},
    };
    // The lambda drops the int that usage() returns.
    return scan_options(argc, argv, "acdiIph:n:x:t:r:s:f:", kTable, opt, [] { usage(); });
}
