// Field-by-field comparison of two table schemas, for tools that must know
// whether a schema stored in one place is the one stored in another (a
// table file's own copy against the catalog's record, two volumes).
//
// Fixed-width texts compare up to their first NUL, so bytes behind it (and
// the padding of the stored images) never make two schemas differ.
#include <cstring>
#include <set>
#include <type_traits>
#include <vector>
#include <string>

#include "qsm/qsm.h"

namespace {

// Finds the first difference between two schemas and describes it as one line of text. The helpers
// return true as soon as a pair of values differs, and they are chained with ||, so the comparison
// stops there and the text names that one place. schema_difference walks the schema's own fields,
// then the section lists, then the primary key and stop words; list_differs builds the position
// text that the section comparers extend with a field name. This helper turns a fixed-width text
// into a string without reading past its width when no NUL is present.
std::string field(const char* f, std::size_t width) { return std::string(f, ::strnlen(f, width)); }

// Appends "what: a | b" when the values differ; true when they do.
template <class T>
bool differs(std::string& out, const std::string& what, const T& a, const T& b) {
    // Equal values leave out untouched; a difference overwrites it, so it holds one description at
    // a time.
    if (a == b) return false;
    // The branch is chosen at compile time because std::to_string does not accept a string. Flags
    // print as 0 or 1.
    if constexpr (std::is_same_v<T, std::string>)
        out = what + ": " + a + " | " + b;
    else
        out = what + ": " + std::to_string(a) + " | " + std::to_string(b);
    return true;
}

// Taken for lists of names, which the template above could not print. Order counts: the same names
// in another order differ.
bool differs(std::string& out, const std::string& what, const std::vector<std::string>& a,
             const std::vector<std::string>& b) {
    auto join = [](const std::vector<std::string>& v) {
        std::string s;
        for (const auto& x : v) s += (s.empty() ? "" : " ") + x;
        return s;
    };
    return differs(out, what, join(a), join(b));
}

// Expands to two arguments, the field from each side. sizeof supplies the width, so f must be a
// char array and not a pointer.
#define TEXT(x, y, f) field((x).f, sizeof(x).f), field((y).f, sizeof(y).f)

// The index options that basic and virtual sections share.
template <class S>
bool options_differ(std::string& out, const std::string& at, const S& a, const S& b) {
    // An option missing from this chain is ignored by the comparison, so a new shared option has
    // to be added here.
    return differs(out, at + " alias", TEXT(a, b, alias)) || differs(out, at + " index type", TEXT(a, b, idxType)) ||
           differs(out, at + " delimiters", TEXT(a, b, delimstring)) ||
           differs(out, at + " delete characters", TEXT(a, b, delstring)) ||
           differs(out, at + " stemming", a.stemming, b.stemming) || differs(out, at + " hanja", a.hanja, b.hanja) ||
           differs(out, at + " stop words", a.stopword, b.stopword) ||
           differs(out, at + " element tags", a.removeElementTag, b.removeElementTag) ||
           differs(out, at + " word pairs", a.indexBigram, b.indexBigram) ||
           differs(out, at + " range start", a.idxStartPosition, b.idxStartPosition) ||
           differs(out, at + " range end", a.idxEndPosition, b.idxEndPosition);
}

bool basic_differs(std::string& out, const std::string& at, const Basic_Section& a, const Basic_Section& b) {
    // The name comes first, so sections in a different order are reported by name and not by some
    // option that happens to differ.
    return differs(out, at + " name", TEXT(a, b, secName)) || options_differ(out, at, a, b) ||
           differs(out, at + " data type", TEXT(a, b, dataType)) ||
           differs(out, at + " default value", TEXT(a, b, defValue)) || differs(out, at + " size", a._size, b._size) ||
           differs(out, at + " type", a._type, b._type) ||
           differs(out, at + " fixed", a._static_section, b._static_section);
}

bool virtual_differs(std::string& out, const std::string& at, const Virtual_Section& a, const Virtual_Section& b) {
    return differs(out, at + " name", TEXT(a, b, virsecName)) || options_differ(out, at, a, b) ||
           differs(out, at + " sources", a.secList, b.secList);
}

// Union sections are compared without the index options of the other two kinds.
bool union_differs(std::string& out, const std::string& at, const Union_Section& a, const Union_Section& b) {
    return differs(out, at + " name", TEXT(a, b, unisecName)) || differs(out, at + " alias", TEXT(a, b, alias)) ||
           differs(out, at + " members", a.secList, b.secList);
}

#undef TEXT

template <class T, class Cmp>
bool list_differs(std::string& out, const std::string& what, const std::vector<T>& a, const std::vector<T>& b,
                  Cmp cmp) {
    // Equal counts are required before the loop, which indexes b by the size of a.
    if (differs(out, what + " count", a.size(), b.size())) return true;
    // Positions are reported from 1: if only the size of the second basic section differs, 10
    // against 20, the result is "basic section 2 size: 10 | 20".
    for (std::size_t i = 0; i < a.size(); ++i)
        if (cmp(out, what + " " + std::to_string(i + 1), a[i], b[i])) return true;
    return false;
}

}  // namespace

std::string qsm_m::schema_difference(const Q_TABLE_SCHEMA& a, const Q_TABLE_SCHEMA& b) {
    std::string out;
    // Stop words come from a set, so they compare in sorted order however they were added. The
    // primary key is a list and compares in its own order.
    auto words = [](const std::set<std::string>& s) { return std::vector<std::string>(s.begin(), s.end()); };
    (void)(differs(out, "schema name", a.schema_name, b.schema_name) || differs(out, "alias", a.alias, b.alias) ||
           differs(out, "xml", a.type, b.type) || differs(out, "aux", a.aux_flag, b.aux_flag) ||
           differs(out, "segment", a.df_in_segment, b.df_in_segment) ||
           list_differs(out, "basic section", a.BS, b.BS, basic_differs) ||
           list_differs(out, "virtual section", a.VS, b.VS, virtual_differs) ||
           list_differs(out, "union section", a.US, b.US, union_differs) || differs(out, "primary key", a.PK, b.PK) ||
           differs(out, "stop words", words(a.SW), words(b.SW)));
    // Empty when no difference was found; otherwise the value from a stands left of the bar.
    return out;
}
