// Range and relation scans over a memory-resident section: every slot in
// document id order, no index.
#include "qsm/btree_compare_fnc.h"
#include "stores/mem_m.h"

namespace {

// Appends a hit for every non-empty slot whose value `keep` accepts.
template <class Keep>
void scan(const memory_section_t& s, short tid, bool numeric, Keep keep, std::vector<set_post_t>& hits) {
    // The cap keeps ids within 32 bits, while the 64-bit counter can step past UINT32_MAX and end
    // the loop; a 32-bit one would wrap to 0.
    const std::uint64_t last = std::min<std::uint64_t>(s.slot_count(), UINT32_MAX);
    for (std::uint64_t id = 1; id <= last; ++id) {
        const std::string_view v = s.value_view(id);
        // An empty slot stands for a document without a value, so it is no hit even where an empty
        // string would satisfy the relation.
        if (v.empty()) continue;
        if (keep(v, numeric)) hits.emplace_back(tid, static_cast<q_rec_t>(id), 0.0f);
    }
}

// -1, 0 or 1 as the value orders before, with or after the bound.
int order(std::string_view v, const std::string& bound, double boundNumber, bool numeric) {
    // Numeric order uses the bound converted beforehand and ignores its text; only the slot's
    // value is converted for each call.
    if (numeric) {
        const double x = bt_key_to_double(v.data(), v.size());
        return x < boundNumber ? -1 : (x > boundNumber ? 1 : 0);
    }
    const int c = compare_byte_keys(v.data(), v.size(), bound.data(), bound.size());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Bounds go through the same conversion as the slot values in order(), so both sides of a
// comparison are read alike.
double number_of(const std::string& s) { return bt_key_to_double(s.data(), s.size()); }

}  // namespace

// The scans count a table without sections as a table the store lacks.
int memory_db::find_scanned_section(const std::string& table, const std::string& section,
                                    memory_section_t*& record) const {
    const memory_table_t* t = MEMDB.get_tableMap(table);
    // find_section alone would answer -6005 for a table with no sections; this test makes it
    // -6004.
    if (t == nullptr || t->MEMORY_SECTIONS.empty()) return -6004;
    return find_section(table, section, record);
}

// Both ends belong to the range: from 10 to 20 in numeric order, 10 and 20 are hits and 21 is not.
// A lower bound above the upper one gives no hits and still returns 0. Hits are appended, so what
// the caller's vector already holds stays.
int memory_db::findRangeInMemory(const short& tid, const std::string& table, const std::string& section,
                                 const std::string& lower, const std::string& upper, const bool& numeric,
                                 std::vector<set_post_t>& hits) {
    if (lower.empty() || upper.empty()) return -6007;
    memory_section_t* s = nullptr;
    if (int rc = find_scanned_section(table, section, s)) return rc;
    // Converted once here rather than for each slot; without numeric the two numbers go unused.
    const double lo = number_of(lower), hi = number_of(upper);
    scan(
        *s, tid, numeric,
        [&](std::string_view v, bool num) { return order(v, lower, lo, num) >= 0 && order(v, upper, hi, num) <= 0; },
        hits);
    return 0;
}

int memory_db::findRelationInMemory(const short& tid, const std::string& table, const std::string& section,
                                    const rel_op_t& relation, const std::string& bound, const bool& numeric,
                                    std::vector<set_post_t>& hits) {
    if (bound.empty()) return -6007;
    memory_section_t* s = nullptr;
    if (int rc = find_scanned_section(table, section, s)) return rc;
    const int op = relation.op;
    // An operator outside GT to LE is not an error: it returns 0 and adds no hits. The default
    // branch below relies on this test to stand for LE, so a new operator needs both places
    // changed.
    if (op < rel_op_t::GT || op > rel_op_t::LE) return 0;
    const double b = number_of(bound);
    scan(
        *s, tid, numeric,
        [&](std::string_view v, bool num) {
            // For a value of 7 and a bound of 5 in numeric order c is 1, which GT and GE accept
            // and LT and LE reject.
            const int c = order(v, bound, b, num);
            switch (op) {
                case rel_op_t::GT: return c > 0;
                case rel_op_t::GE: return c >= 0;
                case rel_op_t::LT: return c < 0;
                default: return c <= 0;
            }
        },
        hits);
    return 0;
}
