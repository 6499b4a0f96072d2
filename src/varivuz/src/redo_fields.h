// The ';'-separated field texts of the retrieval engine (set keys, sort
// keys, section-list and highlight-term texts): a ';' or '\' inside a field
// is written with a '\' before it, so any text reads back; a reader splits
// at unescaped ';', skips empty fields (runs of ';' count as one) and drops
// the escapes.
#pragma once

#include <string>
#include <vector>

namespace redo_fields {

// The field with its ';' and '\' escaped, followed by ';'.
void put(std::string& out, const std::string& field);
std::vector<std::string> split(const std::string& text);
// A decimal number read from the start of the field (as a stream reads
// it); false when the field does not begin with one, or with the nearest
// limit when it lies beyond the range.
bool number(const std::string& field, long& value);
// The stream's default number format (six significant digits).
std::string real(double value);
// The non-empty pieces of a list value cut at every delimiter (runs of it
// count as one); an empty delimiter cuts nothing.
std::vector<std::string> items(const std::string& value, const std::string& delimiter);

}  // namespace redo_fields
