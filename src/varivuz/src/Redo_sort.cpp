// Sorting result sets by section values, and the keys of sorted sets.
//
// Sorted-set key: the key of the source set followed by the order digit
// (1 descending, 0 ascending), the type digit (1 numeric, 0 text) and the
// section names each followed by a blank, each field ending in ';'. A
// source sorted by the same sections (only the direction changes) has its
// twelve key fields (and its user keyword weights) written again before the
// new three; a source sorted by other sections keeps its whole key, since
// its order decides among equal values.
//
// Both value sorts are stable with respect to the order of the hits they are
// given: equal values keep the set's order, so a sort by a second section
// after a first keeps the first's order among equal values.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <new>
#include <numeric>

#include "hit_section_reader.h"
#include "idx/IDX_user.h"
#include "redo_fields.h"
#include "reru/reru.h"
#include "stores/set_m.h"
#include "varivuz/Redo.h"
#include "varivuz/engine_state.h"
#include "share/diagnostics.h"

namespace {

constexpr std::size_t kSlot = 128;

bool digits(const std::string& field) {
    return !field.empty() && std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string nameList(const std::vector<std::string>& sections) {
    std::string names;
    for (const std::string& s : sections) names += s + " ";
    return names;
}

// Hanja read as Hangul through the indexer; other text unchanged.
std::string hangulReading(const std::string& value) {
    if (std::none_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        return value;
    POSTINFO out[2];
    STRUCT_OPTION_IDX opt;
    std::memset(&opt, 0, sizeof opt);
    std::vector<char> data(value.begin(), value.end());
    data.push_back('\0');
    const int n = IDX_MainProcN(IDX_REQ_HANJA2HANGUL, data.data(), out, 2, 1, opt);
    if (n <= 0) return value;
    return std::string(out[0].key, strnlen(out[0].key, sizeof out[0].key));
}

// The order in which the hits' values are read: by table id, greatest first.
std::vector<std::size_t> readingOrder(const std::vector<set_post_t>& hits) {
    std::vector<std::size_t> order(hits.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return hits[a].TID > hits[b].TID; });
    return order;
}

// Orders the hits by the values `read` gives (false leaves a hit out),
// greatest first when descending; equal values keep the hits' order, and
// with `unique` only the first of equal values stays. Hits of document id 0
// are not carried.
template <class V, class Read>
int sortHits(Redo& redo, const std::vector<set_post_t>& hits, bool descending, bool unique,
             std::vector<set_post_t>& sorted, Read read) {
    if (hits.empty()) return 0;
    int rc = redo.CheckingLimitedSortSize(static_cast<std::uint32_t>(hits.size()));
    if (rc != 0) return rc;
    struct Entry {
        std::size_t pos;
        V value;
    };
    std::vector<Entry> entries;
    try {
        entries.reserve(hits.size());
        sorted.reserve(hits.size());
    } catch (const std::bad_alloc&) {
        DiagText(DiagStream::Err) << "file:" << __FILE__ << ":line " << __LINE__ << "(out of memory)" << std::endl;
        return -2907;
    }
    HitSectionReader reader(redo);
    for (std::size_t i : readingOrder(hits)) {
        const set_post_t& hit = hits[i];
        if (hit.DID == 0) continue;
        if ((rc = reader.table(hit.TID)) != 0) return rc;
        Entry e{i, V()};
        if (read(reader, hit, e.value)) entries.push_back(std::move(e));
    }
    std::sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
        if (a.value != b.value) return descending ? b.value < a.value : a.value < b.value;
        return a.pos < b.pos;
    });
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (unique && i > 0 && entries[i].value == entries[i - 1].value) continue;
        sorted.push_back(hits[entries[i].pos]);
    }
    return 0;
}

}  // namespace

int Redo::IsSortKey(const std::string& source, const std::vector<std::string>& sections, const bool& descending,
                    const bool& numeric, std::string& key, bool& sameSections) {
    const std::vector<std::string> f = redo_fields::split(source);
    if (f.size() < 12) {
        DiagText(DiagStream::Out) << "Error:" << __FILE__ << ":" << __LINE__ << std::endl;
        return -2905;
    }
    // A thirteenth field that is not a number holds the user keyword weights.
    const std::size_t sortAt = f.size() > 12 && !digits(f[12]) ? 13 : 12;
    const std::string names = nameList(sections);
    const std::string order = descending ? "1" : "0";
    const std::string type = numeric ? "1" : "0";
    if (f.size() <= sortAt) {
        key = source;
        redo_fields::put(key, order);
        redo_fields::put(key, type);
        redo_fields::put(key, names);
        sameSections = false;
        return 0;
    }
    const std::string& oldOrder = f[sortAt];
    const std::string oldNames = f.size() > sortAt + 2 ? f[sortAt + 2] : std::string();
    sameSections = oldNames == names;
    if (!sameSections) {
        // The sort is stable, so a sort by other sections keeps the source's
        // order among equal values: its key keeps the source's sort fields.
        key = source;
        redo_fields::put(key, order);
        redo_fields::put(key, type);
        redo_fields::put(key, names);
        return 0;
    }
    key.clear();
    for (std::size_t i = 0; i < sortAt; ++i) redo_fields::put(key, f[i]);
    if (oldOrder != "2") {
        redo_fields::put(key, order);
        redo_fields::put(key, type);
    }
    redo_fields::put(key, names);
    return 0;
}

int Redo::SortingReverseOrder(const std::string& key, const std::string& /*source*/, const std::string& query,
                              const std::string& stopWords, const std::string& terms, const std::uint32_t& estimated,
                              const std::vector<set_post_t>& hits, q_rec_t& newSetNum) {
    const std::vector<set_post_t> reversed(hits.rbegin(), hits.rend());
    const int rc = sm->Set_insert(key, query, estimated, reversed, stopWords, terms, newSetNum);
    if (rc != 0) {
        DiagText(DiagStream::Out) << sm->err_msg(rc) << std::endl;
        return -2601;
    }
    return 0;
}

int Redo::SortingSection(const q_rec_t& setNum, const std::vector<std::string>& sections, const bool& descending,
                         q_rec_t& newSetNum, std::uint32_t& total, std::uint32_t& estimated, const bool& numeric) {
    unsigned srcTotal = 0, srcEstimated = 0;
    std::string key, query, stops, terms;
    int rc = sm->Set_meta(setNum, srcTotal, srcEstimated, key, query, stops, terms);
    if (rc != 0) {
        DiagText(DiagStream::Out) << sm->err_msg(rc) << std::endl;
        return rc;
    }
    std::string newKey;
    bool same = false;
    if ((rc = IsSortKey(key, sections, descending, numeric, newKey, same)) != 0) return rc;
    q_rec_t found = 0;
    unsigned t = 0, e = 0;
    if (sm->Set_find(key, found, t, e) == -8105) return -8105;
    found = 0;
    rc = sm->Set_find(newKey, found, t, e);
    if (rc == 0 && found != 0) {
        newSetNum = found;
        total = t;
        estimated = e;
        return 0;
    }
    if (rc != 0 && rc != -8105) return rc;
    std::vector<set_post_t> hits;
    unsigned readEstimated = 0;
    if ((rc = sm->Set_read(setNum, readEstimated, hits)) != 0) {
        DiagText(DiagStream::Out) << sm->err_msg(rc) << std::endl;
        return -2602;
    }
    if (sections.empty() || same) {
        rc = SortingReverseOrder(newKey, key, query, stops, terms, readEstimated, hits, newSetNum);
        if (rc == 0) total = static_cast<std::uint32_t>(hits.size());
        return rc;
    }
    std::vector<set_post_t> sorted;
    rc = numeric ? SortIntSectionByOrder(hits, sections.front(), descending, sorted)
                 : SortStringSectionByOrder(hits, sections, descending, sorted, false);
    if (rc != 0) return rc;
    total = static_cast<std::uint32_t>(sorted.size());
    if ((rc = sm->Set_insert(newKey, query, readEstimated, sorted, stops, terms, newSetNum)) != 0) {
        DiagText(DiagStream::Out) << sm->err_msg(rc) << std::endl;
        return -2601;
    }
    return 0;
}

int Redo::SortIntSectionByOrder(std::vector<set_post_t> hits, const std::string& section, const bool& descending,
                                std::vector<set_post_t>& sorted) {
    sorted.clear();
    if (section.empty()) return -2207;
    return sortHits<double>(*this, hits, descending, false, sorted,
                            [&](HitSectionReader& reader, const set_post_t& hit, double& value) {
                                std::string text;
                                bool memory = false;
                                const int rc = reader.value(hit.DID, section, text, memory);
                                if (rc != 0) {
                                    DiagText(DiagStream::Out) << rm->err_msg(rc) << std::endl;
                                    return false;  // the hit loses its place
                                }
                                value = std::strtod(text.c_str(), nullptr);
                                return true;
                            });
}

int Redo::SortStringSectionByOrder(std::vector<set_post_t> hits, const std::vector<std::string>& sections,
                                   const bool& descending, std::vector<set_post_t>& sorted, const bool& unique) {
    sorted.clear();
    if (sections.empty()) return -2207;
    return sortHits<std::string>(*this, hits, descending, unique, sorted,
                                 [&](HitSectionReader& reader, const set_post_t& hit, std::string& key) {
                                     key.assign(kSlot * sections.size(), ' ');
                                     for (std::size_t n = 0; n < sections.size(); ++n) {
                                         std::string value;
                                         bool memory = false;
                                         const int rc = reader.value(hit.DID, sections[n], value, memory);
                                         if (rc != 0) {
                                             DiagText(DiagStream::Out) << rm->err_msg(rc) << std::endl;
                                             continue;  // the slot stays blank
                                         }
                                         if (!memory) lower_ascii(value);
                                         value = hangulReading(value.substr(0, kSlot));
                                         const std::size_t lead = value.find_first_not_of(' ');
                                         value.erase(0, lead == std::string::npos ? value.size() : lead);
                                         key.replace(kSlot * n, std::min(value.size(), kSlot), value, 0, kSlot);
                                     }
                                     lower_ascii(key);
                                     return true;
                                 });
}
