/*
 * Small helpers for the command lines and the standard output of the dump programs. They normalise
 * or check encoding names, read numbers leniently, print usage or refusal texts, and turn outcomes
 * into exit statuses. buffer_standard_output has to run before anything is printed, and dump_exit
 * comes last, since it flushes.
 */
#include "dump_texts.h"

#include <unistd.h>

#include <cctype>
#include <clocale>
#include <cstdio>
#include <iostream>

bool normalise_encoding(std::string& name) {
    if (name == "euckr" || name == "EUCKR" || name == "euc-kr" || name == "EUC-KR") {
        name = "euckr";
        return true;
    }
    if (name == "utf8" || name == "UTF8" || name == "utf-8" || name == "UTF-8") {
        name = "utf8";
        return true;
    }
    return false;
}

long leading_number(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long v = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Further digits are consumed but ignored once v has twelve digits, so v cannot overflow a
        // 64-bit long: "1234567890123" gives 123456789012.
        if (v < 100000000000L) v = v * 10 + (text[i] - '0');
    }
    return negative ? -v : v;
}

bool start_option_program(int argc, void (*usage)()) {
    std::setlocale(LC_ALL, "");
    if (argc >= 2) return true;
    usage();
    return false;
}

int refused_option(void (*usage)()) {
    usage();
    return optopt == '?' ? 0 : 1;
}

int refuse_parameters(const std::function<void()>& print_values, void (*usage)()) {
    std::cout << "\nCHECK your parameters....\n\n";
    print_values();
    std::cout << "\n\n";
    usage();
    return 1;
}

bool encoding_argument(int argc, char** argv, int at, bool& euckr) {
    // With no argument at this place, or with more after it, euckr keeps the caller's value.
    if (argc != at + 1) return true;
    const std::string enc = argv[at];
    if (enc != "euckr" && enc != "utf8") {
        std::cout << "check encoding type..." << std::endl;
        return false;
    }
    euckr = enc == "euckr";
    return true;
}

void buffer_standard_output() {
    // glibc takes the size only with the caller's buffer.
    static char buffer[1u << 20];
    // The buffer is static because stdout goes on using it until the program exits.
    if (::isatty(STDOUT_FILENO) == 0) std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

int dump_exit(int rc) {
    if (rc != 0) {
        std::cout << "QUARVEL Table Dump error..." << std::endl;
        return 1;
    }
    // Flushed here so that a failed last write, such as on a full disk, still shows in the status.
    return std::cout.flush() ? 0 : 1;
}
