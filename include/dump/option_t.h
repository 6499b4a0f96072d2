// The parsed command line of the option-style tools (quarvel_dump,
// quarvel_reconstruct): every option letter seen and every option argument
// under its argument name, in command-line order, and the scan that fills
// them from getopt.
//
// Header-only, so that a tool includes it without linking another tool's
// library. The record belongs to the tool's main for the run; getopt's
// globals make the scan single-threaded.
#pragma once

#include <unistd.h>

#include <string>
#include <vector>

// One option occurrence; a new one has both fields zero.
struct flag_t {
    char flag = 0;
    bool set = false;
};

// One option argument: its argument name and the word given with it.
struct opt_arg_t {
    std::string name;
    std::string value;
};

struct option_t {
    std::vector<flag_t> flags;
    std::vector<opt_arg_t> args;
};

// One letter of a tool's option table: the argument name of a letter that
// takes an argument, null for one that does not.
struct option_letter_t {
    char letter;
    const char* argument;
};

// The scan shared by the tools' get_options: getopt over `optstring`, each
// letter of `table` recorded (and its argument under its name). An unknown
// letter or a missing argument, no word after the program name, or a word
// left over that is not an option prints the usage text and gives 1; else 0.
template <class Usage>
int scan_options(int argc, char** argv, const char* optstring, const std::vector<option_letter_t>& table, option_t& opt,
                 Usage usage) {
    optind = 1;
    int c;
    while ((c = getopt(argc, argv, optstring)) != -1) {
        const option_letter_t* found = nullptr;
        for (const option_letter_t& l : table)
            if (l.letter == c) found = &l;
        if (found == nullptr) {
            usage();
            return 1;
        }
        opt.flags.push_back(flag_t{static_cast<char>(c), true});
        if (found->argument != nullptr) opt.args.push_back(opt_arg_t{found->argument, optarg != nullptr ? optarg : ""});
    }
    if (argc < 2 || optind < argc) {
        usage();
        return 1;
    }
    return 0;
}
