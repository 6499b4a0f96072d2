/*
 * Prints each section as name, stored length and value between a title line and a closing rule,
 * passing the value through ToConsole first.
 */
#include "section_dump.h"

#include <iostream>

#include "share/console_text.h"

namespace loader_detail {

void DumpSections(const std::vector<section_t>& sections) {
    std::cout << "\n==[Dump sections]========================================\n";
    for (const section_t& s : sections)
        std::cout << "[" << s.secName << "](" << s.secLen << "):[" << ToConsole(s.secVal) << "]\n";
    std::cout << std::string(57, '=') << "\n";
}

}  // namespace loader_detail
