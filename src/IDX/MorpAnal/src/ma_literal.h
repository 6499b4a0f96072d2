// Johab codes of the Korean text written in the analyser's constant tables
// (kept as UTF-8 in the source for readability). Built once, read-only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Johab codes of a UTF-8 Hangul text.
std::vector<uint16_t> JohabOf(const std::string& utf8);
// The blank-separated words of a list.
std::vector<std::string> WordsOf(const char* list);
// The first syllable of every word of a list.
std::vector<uint16_t> SyllablesOf(const char* list);
