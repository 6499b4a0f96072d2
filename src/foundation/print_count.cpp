// Progress counters rewritten in place on the console line.
#include "share/print_count.h"

#include <iostream>

#include "share/Conversion.h"

namespace {
// A text longer than the field is written whole, without blanks.
void rewrite_field(const std::string& text, int width) {
    std::string out;
    // Backspaces only move the cursor; the old digits disappear because blanks and text are
    // written over them. With width 8 and value 42 this sends eight backspaces, six blanks and
    // "42".
    if (width > 0) out.append(static_cast<size_t>(width), '\b');
    // The size is compared as a signed int, so a negative width fails the test and the unsigned
    // subtraction below cannot wrap.
    if (static_cast<int>(text.size()) < width) out.append(static_cast<size_t>(width) - text.size(), ' ');
    out += text;
    std::cout << out;
}
}  // namespace

// Puts down the blanks that the first counter call steps back over, so both need the same width.
void init_print_count(int width) {
    if (width > 0) std::cout << std::string(static_cast<size_t>(width), ' ');
}

void print_count(int value, int width) { rewrite_field(Conversion::IntToStr(value), width); }

void print_count2(int value, int width) { rewrite_field(Conversion::IntToStr(value) + "%(I)", width); }

void print_count3(int value, int width) { rewrite_field(Conversion::IntToStr(value) + "%(F)", width); }

void print_count4(int value, int width) { rewrite_field(Conversion::IntToStr(value) + "%(I)", width); }

// The eight trailing blanks equal init_print_count(8), so a counter of width 8 can follow
// directly.
void print_index_basic_section(const std::string& secname, const std::string& idxtype) {
    std::cout << "  indexing basic section ... " << secname << " with " << idxtype << " ... "
              << "        ";
}

void print_index_virtual_section(const std::string& secname, const std::string& idxtype) {
    std::cout << "  indexing virtual section ... " << secname << " with " << idxtype << " ... "
              << "        ";
}
