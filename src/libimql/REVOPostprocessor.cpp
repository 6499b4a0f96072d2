/*
 * Shapes the fetched rows into the final result of a query. postprocess() checks the requested
 * range, groups, drops sections that were not selected, removes duplicates, sorts and cuts out the
 * range, in that order. removeDuplicate() relies on sort(), and sort() looks up each key's type in
 * the schemas that postprocess() stores first. descTable() and showTables() use only the schemas
 * passed to them.
 */
#include "imql/REVOPostprocessor.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

#include "imql/REVOException.h"
#include "imql/revo_types.h"
#include "revo_trace.h"
#include "share/iconv_str.h"

namespace {

// One sort key of one row, converted once.
struct SortKey {
    // Only the field that fits the key's type is filled; the others keep these defaults and are
    // not compared.
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    std::string s;
};

template <class T>
int order(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The EUC-KR bytes of a UTF-8 text; ASCII is the same in both.
std::string euc_kr(const std::string& text) {
    // The cast matters where char is signed: bytes from 0x80 up would be negative and pass for
    // ASCII. Plain ASCII text skips the conversion.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return text;
    return UECONVCODE(text);
}

// The comparators' three-way results: 1 when a goes first under the flag.
int directed(int c, bool ascending) {
    // The sign is the reverse of the usual compare: with c = -1, ascending gives 1 and descending
    // gives -1.
    if (c == 0) return 0;
    return (c < 0) == ascending ? 1 : -1;
}

}  // namespace

REVOPostprocessor::REVOPostprocessor() { RevoTrace trace("REVOPostprocessor::constructor"); }

REVOPostprocessor::~REVOPostprocessor() { RevoTrace trace("REVOPostprocessor::destructor"); }

void REVOPostprocessor::postprocess(std::vector<Cschema_info_t> schemas, Cparameter_t record,
                                    std::vector<Cdocument_t>& docs) {
    RevoTrace trace("REVOPostprocessor::postprocess");
    // Both numbers are held in 64 bits before they are added below.
    const std::uint64_t start = record.start_position, count = record.counter;
    // The range is checked against the rows as fetched, before any are removed. With 10 rows,
    // start 8 and counter 3 need 11 and throw.
    if (docs.size() < start) throw REVOException("Out of bound: start_position");
    if (docs.size() < start + count) throw REVOException("Out of bound: counter");
    m_bHasJoinCondition = record.query_type == 2;
    // Must come before any sorting, because getDataType() reads the key types from this member.
    m_vectorSchemaInfo = std::move(schemas);
    const std::vector<std::string>& tables = record.table_namelist;

    // A join that selects everything is only sorted: no section is dropped, no duplicate removed,
    // and the range is not cut.
    if (m_bHasJoinCondition && record.section_namelist.size() == 1 && record.section_namelist[0] == "*") {
        sort(docs, record.orderby_section_namelist, record.ordering_typelist, tables);
        return;
    }
    // Grouping has to run before sections are dropped. A group key need not be in the selection,
    // and sort() throws on a key that the rows lack.
    if (!record.groupby_section_namelist.empty()) docs = removeDuplicate(docs, record.groupby_section_namelist, tables);
    removeSectionsNotInSelectionList(docs, record.section_namelist2);
    if (__DEBUG_LEVEL > 0) {
        std::string names;
        if (!docs.empty())
            for (const Csection_t& s : docs.front().sections) names += (names.empty() ? "" : ", ") + s.section_name;
        std::printf("*** FINAL SECTION_NAMELIST: %s\n", names.c_str());
    }
    if (record.groupby_section_namelist.empty() && record.section_namelist3.empty())
        docs = removeDuplicate(docs, record.section_namelist2, tables);
    // DISTINCT compares rows on all sections still present, with the names taken from the first
    // row.
    if (record.distinct && !docs.empty()) {
        std::vector<std::string> names;
        for (const Csection_t& s : docs.front().sections) names.push_back(s.section_name);
        docs = removeDuplicate(docs, names, tables);
    }
    // removeDuplicate() leaves the rows in the order of its own keys, so the requested order has
    // to be set after it.
    sort(docs, record.orderby_section_namelist, record.ordering_typelist, tables);
    // Rows may have gone since the check above, so both ends are clamped. With start 5, counter 10
    // and 15 rows reduced to 8, the range is 5 to 8 and three rows remain.
    const std::size_t from = std::min<std::size_t>(start, docs.size());
    const std::size_t to = std::min<std::uint64_t>(start + count, docs.size());
    // The tail goes first; erasing the front first would shift the rows and make the end position
    // wrong.
    docs.erase(docs.begin() + static_cast<std::ptrdiff_t>(to), docs.end());
    docs.erase(docs.begin(), docs.begin() + static_cast<std::ptrdiff_t>(from));
}

std::vector<Cdocument_t> REVOPostprocessor::removeDuplicate(std::vector<Cdocument_t>& docs,
                                                            const std::vector<std::string>& keys,
                                                            const std::vector<std::string>& tables) {
    RevoTrace trace("REVOPostprocessor::removeDuplicate");
    if (docs.empty()) return {};
    // Rows are all alike on no keys, and none of them is a repeat.
    if (keys.empty()) return docs;
    // Sorting brings equal rows together, so comparing each row with the last one kept is enough.
    // It also reorders the caller's list.
    sort(docs, keys, std::vector<bool>(keys.size(), true), tables);
    std::vector<Cdocument_t> out;
    out.push_back(docs.front());
    for (std::size_t i = 1; i < docs.size(); ++i) {
        const bool same = std::all_of(keys.begin(), keys.end(), [&](const std::string& k) {
            // Values are compared as text, and a section missing from a row counts as empty.
            return getSectionValue(docs[i], k) == getSectionValue(out.back(), k);
        });
        if (!same) out.push_back(docs[i]);
    }
    return out;
}

void REVOPostprocessor::removeSectionsNotInSelectionList(std::vector<Cdocument_t>& docs,
                                                         const std::vector<std::string>& selection) {
    for (Cdocument_t& d : docs) {
        std::vector<Csection_t>& s = d.sections;
        for (std::size_t k = 0; k < s.size();) {
            if (isStringInList(selection, s[k].section_name)) {
                ++k;
                continue;
            }
            // The last section fills the gap, which avoids shifting but changes the order: a, b,
            // c, d with c and d selected ends as d, c. The index stays put so that the moved
            // section is checked too. The test prevents moving a section onto itself.
            if (k + 1 != s.size()) s[k] = std::move(s.back());
            s.pop_back();
        }
    }
}

void REVOPostprocessor::sort(std::vector<Cdocument_t>& docs, const std::vector<std::string>& keys,
                             const std::vector<bool>& ascending, const std::vector<std::string>& tables) {
    RevoTrace trace("REVOPostprocessor::sort");
    // With no rows there is nothing to look the keys up in, so an unknown key raises no error in
    // that case.
    if (docs.empty() || keys.empty()) return;
    std::vector<int> positions, types;
    for (const std::string& k : keys) {
        // Positions come from the first row and are used for all rows, so the rows must share one
        // section layout.
        const int at = getSectionIndex(docs.front(), k);
        if (at < 0) throw REVOException("Section does not exist: " + k);
        positions.push_back(at);
        types.push_back(getDataType(k, tables));
    }
    const std::size_t nk = keys.size();
    // One flat table, row after row: with 3 keys, key 1 of row 2 is at 2 * 3 + 1 = 7. Converting
    // up front spares the comparator from parsing the same text again and again.
    std::vector<SortKey> values(docs.size() * nk);
    for (std::size_t r = 0; r < docs.size(); ++r)
        for (std::size_t k = 0; k < nk; ++k) {
            const std::size_t at = static_cast<std::size_t>(positions[k]);
            // A row too short for this position sorts as if the value were empty.
            const std::string v = at < docs[r].sections.size() ? docs[r].sections[at].section_value : "";
            SortKey& key = values[r * nk + k];
            switch (types[k]) {
                case REVO_QINT: key.i = RevoReadInt(v); break;
                case REVO_QUINT: key.u = RevoReadUInt(v); break;
                case REVO_QFLOAT: key.d = RevoReadDouble(v); break;
                default: key.s = euc_kr(v); break;
            }
        }
    auto first = [&](std::size_t a, std::size_t b) {
        for (std::size_t k = 0; k < nk; ++k) {
            const SortKey &x = values[a * nk + k], &y = values[b * nk + k];
            int c;
            switch (types[k]) {
                case REVO_QINT: c = order(x.i, y.i); break;
                case REVO_QUINT: c = order(x.u, y.u); break;
                case REVO_QFLOAT: c = order(x.d, y.d); break;
                default: c = x.s.compare(y.s); break;
            }
            // Keys beyond the end of the direction list sort ascending.
            const int d = directed(c, k < ascending.size() ? ascending[k] : true);
            if (d != 0) return d > 0;
        }
        // Rows equal on each key must give false, as the standard sort requires; the stable sort
        // then keeps their earlier order.
        return false;
    };
    // Row numbers are sorted instead of rows, so each row is moved just once, when the result is
    // built.
    std::vector<std::size_t> idx(docs.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::stable_sort(idx.begin(), idx.end(), first);
    std::vector<Cdocument_t> sorted;
    sorted.reserve(docs.size());
    for (std::size_t i : idx) sorted.push_back(std::move(docs[i]));
    docs = std::move(sorted);
}

// The first section of that name wins. A missing section cannot be told from an empty one.
std::string REVOPostprocessor::getSectionValue(const Cdocument_t& doc, const std::string& name) {
    for (const Csection_t& s : doc.sections)
        if (s.section_name == name) return s.section_value;
    return "";
}

int REVOPostprocessor::getSectionIndex(const Cdocument_t& doc, const std::string& name) {
    for (std::size_t k = 0; k < doc.sections.size(); ++k)
        if (doc.sections[k].section_name == name) return static_cast<int>(k);
    return -1;
}

int REVOPostprocessor::getDataType(std::string name, const std::vector<std::string>& tables) {
    std::string table, section = name;
    // "orders.price" splits at the first dot into table orders and section price. A plain name is
    // looked up in the first table of the query. Whatever cannot be found is REVO_OTHER, which
    // sort() treats as text.
    if (const std::size_t dot = name.find('.'); dot != std::string::npos) {
        table = name.substr(0, dot);
        section = name.substr(dot + 1);
    } else if (!tables.empty()) {
        table = tables.front();
    } else {
        return REVO_OTHER;
    }
    Cschema_info_t schema;
    if (getSchema(table, schema) != 0) return REVO_OTHER;
    for (const Cbasic_section_t& b : schema.basic_sections)
        if (b.section_name == section) return RevoTypeCode(b.data_type);
    return REVO_OTHER;
}

// Copies the first schema that lists the table and returns 0; on -1 the output is left as it was.
int REVOPostprocessor::getSchema(const std::string& table, Cschema_info_t& schema) {
    for (const Cschema_info_t& s : m_vectorSchemaInfo)
        for (const Ctable_info_t& t : s.tables)
            if (t.table_name == table) {
                schema = s;
                return 0;
            }
    return -1;
}

bool REVOPostprocessor::isStringInList(const std::vector<std::string>& list, const std::string& key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

int REVOPostprocessor::compareInt(const std::string& a, const std::string& b, bool ascending) {
    return directed(order(RevoReadInt(a), RevoReadInt(b)), ascending);
}

int REVOPostprocessor::compareUInt(const std::string& a, const std::string& b, bool ascending) {
    return directed(order(RevoReadUInt(a), RevoReadUInt(b)), ascending);
}

int REVOPostprocessor::compareFloat(const std::string& a, const std::string& b, bool ascending) {
    return directed(order(RevoReadDouble(a), RevoReadDouble(b)), ascending);
}

// Compares the bytes as given, while sort() converts text to EUC-KR first, so the two can disagree
// on text outside ASCII.
int REVOPostprocessor::compareString(const std::string& a, const std::string& b, bool ascending) {
    return directed(a.compare(b), ascending);
}

// Appends the whole schema that contains the table, which may list other tables as well. Not found
// is 1 here, not -1 as in getSchema().
int REVOPostprocessor::descTable(std::vector<Cschema_info_t> schemas, std::vector<Cschema_info_t>& out,
                                 const std::string& table) {
    RevoTrace trace("REVOPostprocessor::descTable");
    for (const Cschema_info_t& s : schemas)
        for (const Ctable_info_t& t : s.tables)
            if (t.table_name == table) {
                out.push_back(s);
                return 0;
            }
    return 1;
}

// Names are added to whatever the list already holds, in schema order, and no schemas at all is
// still a success.
int REVOPostprocessor::showTables(std::vector<Cschema_info_t> schemas, std::vector<std::string>& out) {
    RevoTrace trace("REVOPostprocessor::showTables");
    for (const Cschema_info_t& s : schemas)
        for (const Ctable_info_t& t : s.tables) out.push_back(t.table_name);
    return 0;
}
