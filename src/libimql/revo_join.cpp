// Equi-joins through the temporary database.
//
// A side of a step is held in memory as columns (qualified name, data
// type) and rows of values, with each row's key values converted once;
// both sides are ordered by all their keys (stable, so rows with equal
// keys keep the order of their result set or of the rows so far) and
// merged.
#include "imql/revo_join.h"

#include <strings.h>

#include <algorithm>
#include <iostream>

#include "imql/revo_types.h"
#include "share/console_text.h"
#include "share/quarvel_error.h"
#include "varivuz/Redo.h"
#include "varivuz/result_records.h"
#include "share/diagnostics.h"

namespace {

// Joins tables on equal key values and keeps each intermediate result in a table of the temporary
// database, reached through the global tdm. DO_Join has MakeJoinInfo order the conditions into
// steps and run_queries select the documents of each table. Each step then loads two sides, sorts
// them with order_side and writes the matches with merge_sides; the table written by one step is
// the left side of the next. The caller gets back a result name, which DO_GetJoinResult takes to
// read rows and columns. StoreAggResult puts grouped documents into the same kind of table.
constexpr std::size_t kNameMax = sizeof(temp_section_t::name) - 1;
// One byte of each fixed-size field is kept back for the terminating zero.
constexpr std::size_t kTypeMax = sizeof(temp_section_t::dataType) - 1;

// Ignores case, so "T.Price" matches "t.price". The size test comes first because strcasecmp stops
// at a zero byte.
bool same_name(const std::string& a, const std::string& b) {
    return a.size() == b.size() && strcasecmp(a.c_str(), b.c_str()) == 0;
}

// One key value, read once by its key's type.
struct KeyValue {
    // read_key() fills the one member that belongs to the key's kind; the others keep their
    // defaults.
    std::int64_t i = 0;
    std::uint64_t u = 0;
    double d = 0;
    // Points into the row the value came from, so that row's strings must stay in place while the
    // key is in use.
    const std::string* s = nullptr;
};

// KEY_NONE marks a type that cannot be compared; compare_keys() treats such a key as equal on both
// sides.
enum KeyKind { KEY_INT, KEY_UINT, KEY_FLOAT, KEY_TEXT, KEY_NONE };

KeyKind key_kind(const std::string& type) {
    switch (RevoTypeCode(type)) {
        case REVO_QINT: return KEY_INT;
        case REVO_QUINT: return KEY_UINT;
        case REVO_QFLOAT: return KEY_FLOAT;
        case REVO_QSTRING:
        case REVO_QBOOL:
        case REVO_QCHAR: return KEY_TEXT;
        default: return KEY_NONE;
    }
}

// For text the address of value is kept, not a copy, so pass a string that outlives the key and
// never a temporary.
KeyValue read_key(KeyKind kind, const std::string& value) {
    KeyValue k;
    switch (kind) {
        case KEY_INT: k.i = RevoReadInt(value); break;
        case KEY_UINT: k.u = RevoReadUInt(value); break;
        case KEY_FLOAT: k.d = RevoReadDouble(value); break;
        case KEY_TEXT: k.s = &value; break;
        case KEY_NONE: break;
    }
    return k;
}

// Three-way result built from operator< alone: order(3, 5) is -1 and order(5, 3) is 1.
template <class T>
int order(const T& a, const T& b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// <0, 0, >0 as a orders before, with or after b.
int compare_keys(const std::vector<KeyKind>& kinds, const KeyValue* a, const KeyValue* b) {
    // The first key that differs decides. With (1, "b") against (1, "a") the integers tie and the
    // text gives a positive result.
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        int c = 0;
        switch (kinds[k]) {
            case KEY_INT: c = order(a[k].i, b[k].i); break;
            case KEY_UINT: c = order(a[k].u, b[k].u); break;
            case KEY_FLOAT: c = order(a[k].d, b[k].d); break;
            case KEY_TEXT: c = a[k].s->compare(*b[k].s); break;
            case KEY_NONE: break;
        }
        if (c != 0) return c;
    }
    return 0;
}

// names[c], types[c] and rows[r][c] describe the same column. The keys lie flat, key k of row r at
// r * key count + k, and order_side() fills both keys and order once the rows are complete.
struct Side {
    std::vector<std::string> names, types;
    std::vector<std::vector<std::string>> rows;
    std::vector<KeyValue> keys;      // rows.size() x key count, in row order
    std::vector<std::size_t> order;  // row positions in key order

    // Expects the qualified name, table and section joined by a dot. The first match wins; -1
    // means there is no such column.
    int column(const std::string& name) const {
        for (std::size_t c = 0; c < names.size(); ++c)
            if (same_name(names[c], name)) return static_cast<int>(c);
        return -1;
    }
};

// Refuses an oversized name instead of letting it be shortened, since later steps find their key
// columns by this very name. The table name and the dot count towards the length.
int check_field(const std::string& name, const std::string& type) {
    if (name.size() > kNameMax || type.size() > kTypeMax) {
        DiagText(DiagStream::Out) << "Section name or data type too long for a temporary record: " << name << " " << type << std::endl;
        return -9012;
    }
    return 0;
}

// The key columns' values of every row, read once, and the rows' order by
// them.
int order_side(Side& side, const std::vector<std::string>& keyNames, const std::vector<KeyKind>& kinds) {
    std::vector<int> cols;
    for (const std::string& k : keyNames) {
        const int c = side.column(k);
        if (c < 0) {
            DiagText(DiagStream::Out) << "Join key does not exist: " << ToConsole(k) << std::endl;
            return -9011;
        }
        cols.push_back(c);
    }
    const std::size_t nk = cols.size();
    // With two keys, the second key of row 3 lands at 3 * 2 + 1 = 7. Both sides are read with the
    // same kinds, so compare_keys() looks at the same member on each.
    side.keys.resize(side.rows.size() * nk);
    for (std::size_t r = 0; r < side.rows.size(); ++r)
        for (std::size_t k = 0; k < nk; ++k) side.keys[r * nk + k] = read_key(kinds[k], side.rows[r][cols[k]]);
    side.order.resize(side.rows.size());
    for (std::size_t r = 0; r < side.order.size(); ++r) side.order[r] = r;
    // Only positions are sorted. The rows stay where they are, which keeps the text pointers in
    // the keys valid and lets keys be indexed by row number.
    std::stable_sort(side.order.begin(), side.order.end(), [&](std::size_t a, std::size_t b) {
        return compare_keys(kinds, &side.keys[a * nk], &side.keys[b * nk]) < 0;
    });
    return 0;
}

// The documents of a stored set with every section, as a side named by
// its table.
int load_set(Redo& engine, const std::string& table, q_rec_t set, std::uint32_t total, Side& side) {
    std::vector<Basic_Section> bs;
    std::vector<Virtual_Section> vs;
    std::vector<Union_Section> us;
    if (int rc = engine.SectionList(table, bs, vs, us); rc != 0) {
        DiagText(DiagStream::Out) << "SectionList error:" << rc << std::endl;
        return rc;
    }
    std::vector<Document_t> docs;
    if (int rc = engine.DocumentList(set, 0, total, {QUARVEL_ALL_SECTIONS}, false, docs); rc != 0) {
        DiagText(DiagStream::Out) << "DocumentList error:" << rc << std::endl;
        return rc;
    }
    // Without documents the side has no columns either. DO_Join therefore tests for empty rows
    // before it looks up any key column.
    if (docs.empty()) return 0;
    std::vector<std::string> plain;
    // The first document settles the columns for the whole set. A section that is not among the
    // table's basic sections is typed QSTRING.
    for (const section_t& s : docs.front().sections) {
        std::string type = "QSTRING";
        for (const Basic_Section& b : bs)
            if (s.secName == b.secName) {
                type = b.dataType;
                break;
            }
        const std::string name = table + "." + s.secName;
        if (int rc = check_field(name, type); rc != 0) return rc;
        plain.push_back(s.secName);
        side.names.push_back(name);
        side.types.push_back(type);
    }
    side.rows.reserve(docs.size());
    for (Document_t& d : docs) {
        // Starts out with empty values, so a section missing from a document becomes an empty
        // string and the row keeps its full width.
        std::vector<std::string> row(plain.size());
        // Documents of one table list the same sections in the same order.
        for (std::size_t c = 0, k = 0; c < plain.size(); ++c) {
            // k runs along the document's own sections and advances only on a match. For columns
            // A, B, C and a document with A and C, B fails at k = 1, the search below finds
            // nothing, and C then matches at the same k.
            if (k < d.sections.size() && d.sections[k].secName == plain[c]) {
                row[c] = std::move(d.sections[k++].secVal);
                continue;
            }
            for (section_t& s : d.sections)
                if (s.secName == plain[c]) row[c] = std::move(s.secVal);
        }
        side.rows.push_back(std::move(row));
    }
    return 0;
}

// The rows of a temporary table as a side.
int load_table(const std::string& table, Side& side) {
    // A missing temporary database and a failed size query both come out as a negative number,
    // which is returned as the error code.
    const int n = tdm ? tdm->TableSize(table) : -6412;
    DiagText(DiagStream::Out) << "Temporal Doc count:" << n << std::endl;
    if (n < 0) return n;
    std::vector<temp_record_t> recs;
    if (int rc = tdm->temp_record_read(table, 1, true, static_cast<unsigned>(n), recs); rc != 0) {
        DiagText(DiagStream::Out) << "temp_record_read error:" << rc << " " << tdm->err_msg(rc) << std::endl;
        return rc;
    }
    if (recs.empty()) return 0;
    // The stored names are already qualified, because load_set() named them so. That is how a
    // later step finds the key columns of any table joined earlier.
    for (const temp_section_t& s : recs.front().sections) {
        side.names.push_back(s.name);
        side.types.push_back(s.dataType);
    }
    side.rows.reserve(recs.size());
    for (temp_record_t& r : recs) {
        std::vector<std::string> row(side.names.size());
        // Bounded by both lengths: a shorter record leaves empty values at the end, and surplus
        // sections are dropped.
        for (std::size_t c = 0; c < row.size() && c < r.sections.size(); ++c) row[c] = std::move(r.sections[c].value);
        side.rows.push_back(std::move(row));
    }
    return 0;
}

// Merges the ordered sides into the next temporary table.
int merge_sides(const Side& left, const Side& right, const std::vector<KeyKind>& kinds, std::string& out) {
    const std::size_t nk = kinds.size();
    // i and j count in key order; left.order and right.order translate them into row numbers.
    auto lkey = [&](std::size_t i) { return &left.keys[left.order[i] * nk]; };
    auto rkey = [&](std::size_t j) { return &right.keys[right.order[j] * nk]; };
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    const std::size_t nL = left.rows.size(), nR = right.rows.size();
    std::size_t i = 0, j = 0;
    bool cut = false;
    while (!cut && i < nL && j < nR) {
        const int c = compare_keys(kinds, lkey(i), rkey(j));
        if (c > 0) {
            ++j;
            continue;
        }
        if (c < 0) {
            ++i;
            continue;
        }
        // Finds the end of the run of right rows sharing the current key, so that every left row
        // with that key can be paired with the whole run. Left keys 1, 2, 2 against right keys 2,
        // 2, 3 skip the 1 and give 2 x 2 = 4 pairs.
        std::size_t jEnd = j + 1;
        while (jEnd < nR && compare_keys(kinds, rkey(j), rkey(jEnd)) == 0) ++jEnd;
        for (; !cut && i < nL && compare_keys(kinds, lkey(i), rkey(j)) == 0; ++i) {
            for (std::size_t r = j; r < jEnd; ++r) {
                // Tested before adding, so cut is set only when there really is a pair beyond the
                // limit; a result of exactly REVO_JOIN_ROW_LIMIT rows is not reported as cut.
                if (pairs.size() == REVO_JOIN_ROW_LIMIT) {
                    cut = true;
                    break;
                }
                // Holds row numbers, not sorted positions, so the output loop can index rows
                // directly.
                pairs.emplace_back(left.order[i], right.order[r]);
            }
        }
        j = jEnd;
    }
    if (cut)
        DiagText(DiagStream::Out) << "SortMergeJoin: the join step finds more than " << REVO_JOIN_ROW_LIMIT << " rows; the first "
                  << REVO_JOIN_ROW_LIMIT << " are kept" << std::endl;
    // out may still name the table the left side was loaded from. That is harmless to the left
    // side, whose rows are in memory by now. A table is requested even when no pair was found, so
    // the next step has an empty one to read.
    out = tdm ? tdm->GetNextTable() : TEMP_NO_TABLE;
    DiagText(DiagStream::Out) << "table name:" << out << std::endl;
    for (const auto& [l, r] : pairs) {
        temp_record_t rec;
        rec.sections.reserve(left.names.size() + right.names.size());
        // Left columns come first, then the right ones, so the table grows to hold the columns of
        // every side joined so far.
        for (std::size_t c = 0; c < left.names.size(); ++c) {
            const std::string& v = left.rows[l][c];
            rec.put_section(temp_section_t(left.names[c], left.types[c], static_cast<std::uint32_t>(v.size()), v));
        }
        for (std::size_t c = 0; c < right.names.size(); ++c) {
            const std::string& v = right.rows[r][c];
            rec.put_section(temp_section_t(right.names[c], right.types[c], static_cast<std::uint32_t>(v.size()), v));
        }
        if (int rc = tdm ? tdm->temp_record_insert(out, rec) : -6410; rc != 0) {
            DiagText(DiagStream::Out) << "temp_record_insert error :" << rc << std::endl;
            return rc;
        }
    }
    return 0;
}

// The basic section of a table named exactly so; false when none is.
bool has_basic_section(Redo& engine, const std::string& table, const std::string& section, int& rc) {
    std::vector<Basic_Section> bs;
    std::vector<Virtual_Section> vs;
    std::vector<Union_Section> us;
    // rc separates the two meanings of false: nonzero says the section list could not be read,
    // zero that the section is not in it.
    if ((rc = engine.SectionList(table, bs, vs, us)) != 0) {
        DiagText(DiagStream::Out) << "SectionList ERROR:" << rc << std::endl;
        return false;
    }
    return std::any_of(bs.begin(), bs.end(), [&](const Basic_Section& b) { return section == b.secName; });
}

// Searches from the end, so the last of equal names counts. A name that is not listed gets the
// last position: in a list of three tables it yields 2.
int table_position(const std::vector<std::string>& tables, const std::string& name) {
    for (std::size_t k = tables.size(); k-- > 0;)
        if (tables[k] == name) return static_cast<int>(k);
    return static_cast<int>(tables.size()) - 1;
}

// The stored document set of one table's query and the number of documents in it.
struct TableResult {
    q_rec_t set = 0;
    std::uint32_t total = 0;
};

// One query per table (an empty one: all documents of the table).
int run_queries(Redo& engine, const std::vector<std::string>& tables, const std::vector<std::string>& queries,
                std::vector<TableResult>& results) {
    for (std::size_t k = 0; k < tables.size(); ++k) {
        // A list shorter than the tables is allowed; tables beyond its end are treated as having
        // an empty query.
        const std::string query = k < queries.size() ? queries[k] : std::string();
        TableResult r;
        if (query.empty()) {
            if (int rc = engine.BrowseAllDocuments({tables[k]}, r.set, r.total, false); rc != 0) {
                DiagText(DiagStream::Out) << "BrowseAllDocument ERROR:" << rc << std::endl;
                return rc;
            }
        } else {
            std::vector<RureDavar> nodes;
            std::string extended;
            std::vector<high_section_t> high;
            std::vector<section_t> stops;
            if (int rc =
                    engine.MakeQuery(REDO_MODEL_BOOLEAN, {tables[k]}, 0, 0, 0, query, nodes, extended, high, stops);
                rc != 0) {
                DiagText(DiagStream::Out) << "MakeQuery ERROR:" << rc << std::endl;
                return rc;
            }
            ZEZORerevoVuri_v result;
            if (int rc = engine.IR(REDO_MODEL_BOOLEAN, {tables[k]}, nodes, query, extended, high, stops, 0, 0, 0, 0,
                                   false, result, true, false, REDOFirstPage_t(), false);
                rc != 0) {
                DiagText(DiagStream::Out) << "IR ERROR:" << rc << std::endl;
                return rc;
            }
            r.set = result.m_setNum;
            r.total = result.m_totalDF;
        }
        // Exactly one entry per table and in table order, which result_of() depends on when it
        // pairs the two lists by index.
        results.push_back(r);
    }
    return 0;
}

// Null when the table is not in the list. The pointer refers into results, so that vector must not
// grow while it is held.
const TableResult* result_of(const std::vector<std::string>& tables, const std::vector<TableResult>& results,
                             const std::string& table) {
    for (std::size_t k = 0; k < tables.size() && k < results.size(); ++k)
        if (same_name(tables[k], table)) return &results[k];
    return nullptr;
}

void to_documents(const std::vector<temp_record_t>& recs, Cparameter_t& answer) {
    std::uint32_t k = 0;
    for (const temp_record_t& r : recs) {
        Cdocument_t d;
        // Numbers restart at 0 with every call, so they identify a document within the returned
        // page, not within the whole result.
        d.document_id = k++;
        d.table_id = 1;
        d.weight = 1.0f;
        d.sections.reserve(r.sections.size());
        for (const temp_section_t& s : r.sections) {
            Csection_t c;
            c.section_name = s.name;
            c.section_value = s.value;
            d.sections.push_back(std::move(c));
        }
        answer.documents.push_back(std::move(d));
    }
}

int OutputResult(const std::string& table, std::uint32_t start, std::uint32_t count, Cparameter_t& answer) {
    if (!tdm) return -6412;
    std::vector<temp_record_t> recs;
    unsigned rows = 0;
    if (int rc = tdm->ReadResult(table, start, count, recs, rows); rc != 0) {
        if (rc != -6412) DiagText(DiagStream::Out) << "temp_record_read error:" << rc << " " << tdm->err_msg(rc) << std::endl;
        return rc;
    }
    DiagText(DiagStream::Out) << "totalDF:" << rows << std::endl;
    if (rows == 0) {
        answer.total_df = 0;
        return 0;
    }
    to_documents(recs, answer);
    return 0;
}

}  // namespace

// Returns 0 when the tuples are equal, 1 when left is greater, 2 when right is greater, and -1
// when they cannot be compared: too few values, no types, or no comparable type. With an integer
// type "9" against "10" gives 2; with a text type it gives 1. Values beyond the number of types
// are ignored.
int CompareTuple(const std::vector<std::string>& left, const std::vector<std::string>& right,
                 const std::vector<std::string>& types) {
    std::vector<KeyKind> kinds;
    for (const std::string& t : types) kinds.push_back(key_kind(t));
    if (left.size() < kinds.size() || right.size() < kinds.size()) return -1;
    if (std::all_of(kinds.begin(), kinds.end(), [](KeyKind k) { return k == KEY_NONE; })) return -1;
    std::vector<KeyValue> a, b;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        a.push_back(read_key(kinds[k], left[k]));
        b.push_back(read_key(kinds[k], right[k]));
    }
    const int c = compare_keys(kinds, a.data(), b.data());
    return c == 0 ? 0 : (c > 0 ? 1 : 2);
}

int MakeJoinInfo(const std::vector<std::string>& tables, const std::vector<std::string>& conditions,
                 std::vector<JoinInfo>& steps) {
    Redo engine;
    for (const std::string& cond : conditions) {
        const std::size_t dot1 = cond.find('.');
        // Each search starts behind the previous hit and passes a failure on, so the single test
        // of dot2 covers all three separators.
        const std::size_t eq = dot1 == std::string::npos ? dot1 : cond.find('=', dot1 + 1);
        const std::size_t dot2 = eq == std::string::npos ? eq : cond.find('.', eq + 1);
        if (dot2 == std::string::npos) {
            DiagText(DiagStream::Out) << "Malformed request" << std::endl;
            return -9012;
        }
        // For "A.id=B.aid" the separators are at 1, 4 and 6, which gives A, id, B and aid. Blanks
        // are not trimmed and would become part of a name.
        std::string L = cond.substr(0, dot1), ls = cond.substr(dot1 + 1, eq - dot1 - 1);
        std::string R = cond.substr(eq + 1, dot2 - eq - 1), rs = cond.substr(dot2 + 1);
        int rc = 0;
        for (const auto& [t, s] : {std::pair{L, ls}, std::pair{R, rs}}) {
            if (!has_basic_section(engine, t, s, rc)) {
                if (rc != 0) return rc;
                DiagText(DiagStream::Out) << "Invalid section name" << std::endl;
                return -9010;
            }
        }
        const int pl = table_position(tables, L), pr = table_position(tables, R);
        // Covers a table joined with itself, which has no place in the step list.
        if (pl == pr) return -9012;
        // The table listed first becomes the left one. Table and section names must be swapped
        // together, or the keys would belong to the wrong table.
        if (pl > pr) {
            std::swap(L, R);
            std::swap(ls, rs);
        }
        bool placed = false;
        for (std::size_t k = 0; k < steps.size() && !placed; ++k) {
            JoinInfo& s = steps[k];
            // A further condition on the same two tables adds a key to the existing step. A.x=B.x
            // and A.y=B.y thus become one step with two keys, and B is loaded once.
            if (s.leftTable == L && s.rightTable == R) {
                s.AddJoinSection(ls, rs);
                placed = true;
            } else if ((s.leftTable == L || s.rightTable == L) && k + 1 < steps.size() &&
                       (steps[k + 1].leftTable == R || steps[k + 1].rightTable == R)) {
                JoinInfo step(L, R);
                step.AddJoinSection(ls, rs);
                steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(k + 1), step);
                placed = true;
            }
        }
        if (placed) continue;
        // The new step's right side must be the table still to be loaded, so the pair is turned
        // round when the last step does not involve L. With tables A, B, C and the conditions
        // A.x=C.y and B.u=C.v, the first step is A with C; the second becomes C with B, since C is
        // already joined.
        if (!steps.empty() && steps.back().leftTable != L && steps.back().rightTable != L) {
            JoinInfo step(R, L);
            step.AddJoinSection(rs, ls);
            steps.push_back(step);
        } else {
            JoinInfo step(L, R);
            step.AddJoinSection(ls, rs);
            steps.push_back(step);
        }
    }
    return 0;
}

int DO_Join(const Cparameter_t& request, Cparameter_t& answer) {
    const std::vector<std::string>& tables = request.table_namelist;
    if (tables.size() < 2 || request.join_condition_list.empty()) return -9012;
    if (!tdm) return -6412;
    std::vector<JoinInfo> steps;
    if (int rc = MakeJoinInfo(tables, request.join_condition_list, steps); rc != 0) {
        DiagText(DiagStream::Out) << "MakeJoinInfo error:" << rc << std::endl;
        return rc;
    }
    Redo engine(true);
    std::vector<TableResult> results;
    if (int rc = run_queries(engine, tables, request.selection_list, results); rc != 0) {
        DiagText(DiagStream::Out) << "ExecuteRureDavar error:" << rc << std::endl;
        return rc;
    }
    answer.query_type = 2;
    // An equi-join with an empty table has no rows, so the steps are skipped. No result table is
    // named in this case; the zero in total_df is what tells the caller.
    if (std::any_of(results.begin(), results.end(), [](const TableResult& r) { return r.total == 0; })) {
        answer.total_df = 0;
        return 0;
    }
    // Names the table written by the latest step. From the second step on it is the left input,
    // and after the loop it is the result.
    std::string final;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const JoinInfo& step = steps[k];
        const TableResult* lr = result_of(tables, results, step.leftTable);
        const TableResult* rr = result_of(tables, results, step.rightTable);
        // The left table's own document set matters only in the first step; later steps read their
        // left side from the temporary table.
        if (!rr || (k == 0 && !lr)) return -9012;
        if (step.GetSectionNum() == 0) return -9012;
        Side left, right;
        int rc = k == 0 ? load_set(engine, step.leftTable, lr->set, lr->total, left) : load_table(final, left);
        if (rc == 0) rc = load_set(engine, step.rightTable, rr->set, rr->total, right);
        if (rc != 0) {
            DiagText(DiagStream::Out) << "MakeJoinTableSections error:" << rc << std::endl;
            return rc;
        }
        // Has to come before the key lookup, because an empty side may have no columns and would
        // fail with -9011. The fresh empty table leads the following steps down this same path.
        if (left.rows.empty() || right.rows.empty()) {
            // Nothing to pair: the step's table stays empty.
            final = tdm->GetNextTable();
            if (final == TEMP_NO_TABLE) return -6410;
            continue;
        }
        std::vector<std::string> lkeys, rkeys;
        std::vector<KeyKind> kinds;
        for (int p = 0; p < step.GetSectionNum(); ++p) {
            lkeys.push_back(step.leftTable + "." + step.leftSections[p]);
            rkeys.push_back(step.rightTable + "." + step.rightSections[p]);
            // The left column's type decides how both sides are read, so the two values of a key
            // are always compared in the same form.
            const int c = left.column(lkeys.back());
            if (c < 0) {
                DiagText(DiagStream::Out) << "MakeJoinTableSections error: no section " << lkeys.back() << std::endl;
                return -9011;
            }
            kinds.push_back(key_kind(left.types[c]));
        }
        // Without one comparable key all rows would count as equal and every left row would pair
        // with every right row. If at least one key is comparable, the others are just passed
        // over.
        if (std::all_of(kinds.begin(), kinds.end(), [](KeyKind x) { return x == KEY_NONE; })) {
            DiagText(DiagStream::Out) << "SortJoinTables error: no join key of a comparable type" << std::endl;
            return -9011;
        }
        if ((rc = order_side(left, lkeys, kinds)) != 0 || (rc = order_side(right, rkeys, kinds)) != 0) {
            DiagText(DiagStream::Out) << "SortJoinTables error:" << rc << std::endl;
            return rc;
        }
        if ((rc = merge_sides(left, right, kinds, final)) != 0) {
            DiagText(DiagStream::Out) << "SortMergeJoin error" << std::endl;
            return rc;
        }
    }
    DiagText(DiagStream::Out) << "Finish SortMergeJoin... " << std::endl;
    const int n = tdm->TableSize(final);
    answer.total_df = n < 0 ? 0 : static_cast<std::uint32_t>(n);
    // This is the name to hand back as result_table_name when the rows are fetched with
    // DO_GetJoinResult.
    answer.result_table_name = tdm->ResultName(final);
    return 0;
}

int DO_GetJoinResult(const Cparameter_t& request, Cparameter_t& answer, Cschema_info_t& schema) {
    // Also guards the calls below: OutputResult returns -6412 when tdm is null, so tdm can be used
    // after it succeeds.
    if (int rc = OutputResult(request.result_table_name, request.start_position, request.counter, answer); rc != 0) {
        DiagText(DiagStream::Out) << "OutputResult error:" << rc << std::endl;
        return rc;
    }
    std::vector<temp_record_t> first;
    unsigned rows = 0;
    // Reads the first row of the table on its own, so the columns do not depend on which page was
    // asked for. They are appended to the schema, so pass one without sections to get just these.
    if (int rc = tdm->ReadResult(request.result_table_name, 0, 1, first, rows); rc != 0) {
        DiagText(DiagStream::Out) << "temp_record_read error:" << rc << " " << tdm->err_msg(rc) << std::endl;
        return rc;
    }
    if (first.empty()) return 0;
    for (const temp_section_t& s : first.front().sections) {
        Cbasic_section_t b;
        b.section_name = s.name;
        b.data_type = s.dataType;
        schema.basic_sections.push_back(std::move(b));
    }
    return 0;
}

// Fetches a page of rows like DO_GetJoinResult, but without describing the columns.
int SelectTemporaryTable(const std::string& table, std::uint32_t start, std::uint32_t count, Cparameter_t& answer) {
    const int rc = OutputResult(table, start, count, answer);
    if (rc != 0) DiagText(DiagStream::Out) << "OutputResult error:" << rc << std::endl;
    return rc;
}

int StoreAggResult(const Cschema_info_t& schema, const std::vector<Cdocument_t>& docs, std::string& table) {
    auto type_of = [&](const std::string& name) -> std::string {
        for (const Cbasic_section_t& b : schema.basic_sections)
            if (b.section_name == name) return b.data_type;
        // A section the schema does not list is stored as text.
        return "QSTRING";
    };
    // All records are built and their names checked before a table is requested, so an oversized
    // name fails without using one up.
    std::vector<temp_record_t> recs;
    recs.reserve(docs.size());
    for (const Cdocument_t& d : docs) {
        temp_record_t rec;
        for (const Csection_t& s : d.sections) {
            const std::string type = type_of(s.section_name);
            if (int rc = check_field(s.section_name, type); rc != 0) return rc;
            rec.put_section(temp_section_t(s.section_name, type, static_cast<std::uint32_t>(s.section_value.size()),
                                           s.section_value));
        }
        recs.push_back(std::move(rec));
    }
    // A null tdm is turned into TEMP_NO_TABLE, so one test handles both failures and the insert
    // loop can rely on tdm.
    const std::string name = tdm ? tdm->GetNextTable() : TEMP_NO_TABLE;
    if (name == TEMP_NO_TABLE) {
        DiagText(DiagStream::Out) << "temp_record_insert error :" << -6410 << std::endl;
        return -6410;
    }
    for (const temp_record_t& rec : recs) {
        if (int rc = tdm->temp_record_insert(name, rec); rc != 0) {
            DiagText(DiagStream::Out) << "temp_record_insert error :" << rc << std::endl;
            return rc;
        }
    }
    // Set only after every record is in; on an error the caller's table name is unchanged.
    table = tdm->ResultName(name);
    return 0;
}
