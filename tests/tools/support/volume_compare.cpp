/*
 * Compares two databases through the same reading calls and describes each difference as a line of
 * text, so an empty result means that none was found. Tables are matched by name, then their keys
 * are walked side by side, which yields a map from document ids of the first volume to those of
 * the second. Documents and index postings are compared through that map, so the two sides may
 * number their documents differently. XML tables are compared as regenerated documents, paired by
 * their order in the root lists.
 */
#include "support/volume_compare.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

#include "qsm/bdb_dbt.h"
#include "reru/reru.h"
#include "share/string_util.h"

namespace {

// One of the two volumes. `open` is set only after OpenDatabase succeeds, so an early return
// closes just what was opened. The destructor body runs before `q` itself is destroyed.
struct Side {
    Reru q;
    std::string vol;
    bool open = false;
    ~Side() {
        if (open) q.CloseDatabase(vol);
    }
};

// A key as stored, with the entry that gives its document id and its indexed mark.
struct Key {
    std::string text;
    pkentity_t entity;
};

// Every key of the table in key order.
bool keys_of(Reru& q, const Q_TABLEHandler& t, std::vector<Key>& keys) {
    // Success means the cursor ran to DB_NOTFOUND. Another read error, or a key whose entry cannot
    // be fetched (rc set to -1), ends the loop with a different code and returns false.
    DBC* c = nullptr;
    if (q.CreateCursor(t.PK_DB, &c) != 0) return false;
    DBT k = bdb::dbt_out(), v = bdb::dbt_out();
    int rc = 0;
    while (rc == 0 && (rc = c->get(c, &k, &v, DB_NEXT)) == 0) {
        Key key;
        key.text.assign(static_cast<const char*>(k.data), k.size);
        if (q.getPKEntity(nullptr, t, key.text, key.entity) != 0) rc = -1;
        keys.push_back(key);
    }
    q.CloseCursor(c);
    return rc == DB_NOTFOUND;
}

// Raises the data and index types only; section names keep their case. The fields are fixed
// arrays, so strnlen bounds the read when a name fills its field, and the copy back leaves the
// bytes after the text alone.
void upper_types(Q_TABLE_SCHEMA& s) {
    auto up = [](char* f, std::size_t n) {
        std::string t(f, ::strnlen(f, n));
        StringUtil::ToUpperCase(t);
        std::memcpy(f, t.data(), t.size());
    };
    for (Basic_Section& b : s.BS) {
        up(b.dataType, sizeof b.dataType);
        up(b.idxType, sizeof b.idxType);
    }
    for (Virtual_Section& v : s.VS) up(v.idxType, sizeof v.idxType);
}

bool is_date(const std::string& name) { return name == "SYS.CDATE" || name == "SYS.UDATE"; }

// The text of a regenerated node record without its SYS.DATE line.
std::string undated(std::string text) {
    // In "A\n#SYS.DATE=5\n#B=1" the match is at 1 and the next line break at 13, so 13 - 1 = 12
    // characters go from position 2 and "A\n#B=1" remains. If the date is the last line, find
    // gives npos and erase stops at the end of the text.
    const auto at = text.find("\n#SYS.DATE=");
    if (at != std::string::npos) text.erase(at + 1, text.find('\n', at + 1) - at);
    return text;
}

// What one term has in one document. The document id is left out because it may differ between the
// volumes. The defaulted comparison covers both counts and the positions in order.
struct Posting {
    std::uint32_t tf = 0, stf = 0;
    std::vector<std::uint32_t> positions;
    bool operator==(const Posting&) const = default;
};

// The terms of one section index: term -> (df, ttf, postings by document
// id). False when the section has no index (never built).
bool read_index(
    Reru& q, const Q_TABLEHandler& t, const Q_TABLE_SCHEMA& s, const std::string& sec,
    std::map<std::string, std::pair<std::pair<std::uint32_t, std::uint32_t>, std::map<q_rec_t, Posting>>>& out,
    std::string& error) {
    Q_IDXHandler idx;
    if (q.OpenIndex(t, s, sec, bt_compare_t(0), idx) != 0) return false;
    DBC* c = nullptr;
    // The terms are gathered first and the cursor closed before the postings are fetched term by
    // term.
    std::vector<std::string> terms;
    if (q.CreateCursor(idx, &c) == 0) {
        DBT k = bdb::dbt_out(), v = bdb::dbt_out();
        while (c->get(c, &k, &v, DB_NEXT) == 0) terms.emplace_back(static_cast<const char*>(k.data), k.size);
        q.CloseCursor(c);
    }
    for (const std::string& term : terms) {
        postsize_t ps;
        // An unreadable term is reported and skipped, so the others are still compared.
        if (q.Exact_ResultLength(idx, term, ps) != 0) {
            error += "index " + sec + ": term [" + term + "] unreadable\n";
            continue;
        }
        // Twelve bytes for each document and four for each position. The extra byte keeps the
        // buffers from being empty when a count is 0.
        std::vector<char> rank(ps.df * 12 + 1), loc(ps.ttf * 4 + 1);
        if (q.Exact_Result(idx, term, ps, rank.data(), loc.data()) != 0) {
            error += "index " + sec + ": postings of [" + term + "] unreadable\n";
            continue;
        }
        auto& entry = out[term];
        entry.first = {ps.df, ps.ttf};
        // Positions of all documents lie in one run, so `l` is not reset between them: with tf 2
        // and then 3, the first document takes 0 and 1, the second 2 to 4. The check against ttf
        // keeps the read inside `loc` if the tf values add up to more.
        std::size_t l = 0;
        for (std::uint32_t i = 0; i < ps.df; ++i) {
            rankinfo_t r;
            // Copied, not cast, because a char buffer read at steps of 12 need not be aligned for
            // the struct.
            std::memcpy(&r, rank.data() + 12 * i, 12);
            Posting p;
            p.tf = r.tf;
            p.stf = r.stf;
            for (std::uint32_t j = 0; j < r.tf && l < ps.ttf; ++j, ++l) {
                std::uint32_t pos;
                std::memcpy(&pos, loc.data() + 4 * l, 4);
                p.positions.push_back(pos);
            }
            entry.second[r.did] = p;
        }
    }
    q.CloseIndex(idx);
    return true;
}

void compare_indexes(Side& a, const Q_TABLEHandler& ta, const Q_TABLE_SCHEMA& sa, Side& b, const Q_TABLEHandler& tb,
                     const Q_TABLE_SCHEMA& sb, const std::string& table, const std::map<q_rec_t, q_rec_t>& pairs,
                     std::ostringstream& diff) {
    // The sections come from the first schema. A difference between the two schemas has already
    // been reported by compare_table.
    std::vector<std::string> secs;
    for (const Basic_Section& bs : sa.BS)
        if (std::strcmp(bs.idxType, QSM_DO_NOT_INDEX) != 0) secs.emplace_back(bs.secName);
    for (const Virtual_Section& vs : sa.VS)
        if (std::strcmp(vs.idxType, QSM_DO_NOT_INDEX) != 0) secs.emplace_back(vs.virsecName);
    for (const std::string& sec : secs) {
        std::map<std::string, std::pair<std::pair<std::uint32_t, std::uint32_t>, std::map<q_rec_t, Posting>>> ia, ib;
        std::string err;
        const bool ha = read_index(a.q, ta, sa, sec, ia, err), hb = read_index(b.q, tb, sb, sec, ib, err);
        diff << err;
        const std::string at = table + "." + sec;
        if (ha != hb) {
            diff << at << ": index " << (ha ? "only in the first" : "only in the second") << "\n";
            continue;
        }
        for (const auto& [term, e] : ia) {
            auto it = ib.find(term);
            if (it == ib.end()) {
                diff << at << ": term [" << term << "] only in the first\n";
                continue;
            }
            // With different totals the postings are bound to differ, so one line for the term is
            // enough.
            if (e.first != it->second.first) {
                diff << at << ": term [" << term << "] df/ttf " << e.first.first << "/" << e.first.second << " | "
                     << it->second.first.first << "/" << it->second.first.second << "\n";
                continue;
            }
            for (const auto& [did, p] : e.second) {
                // Translates the id to the second volume's. A document without a partner in
                // `pairs` counts as a difference. As df already matches, a posting found only in
                // the second leaves one here without its match, provided the ids pair one to one.
                auto m = pairs.find(did);
                auto pb = m == pairs.end() ? it->second.second.end() : it->second.second.find(m->second);
                if (pb == it->second.second.end() || !(pb->second == p))
                    diff << at << ": term [" << term << "] posting of document " << did << " differs\n";
            }
        }
        for (const auto& [term, e] : ib)
            if (ia.count(term) == 0) diff << at << ": term [" << term << "] only in the second\n";
    }
}

void compare_xml(Side& a, const Q_TABLEHandler& ta, const Q_TABLE_SCHEMA& sa, Side& b, const Q_TABLEHandler& tb,
                 const Q_TABLE_SCHEMA& sb, const std::string& table, const VolumeCompareOptions& o,
                 std::ostringstream& diff) {
    std::vector<q_rec_t> ra, rb;
    if (a.q.getRoot(nullptr, ta, ra) != 0 || b.q.getRoot(nullptr, tb, rb) != 0) {
        diff << table << ": root list unreadable\n";
        return;
    }
    if (ra.size() != rb.size()) diff << table << ": roots " << ra.size() << " | " << rb.size() << "\n";
    // Pairs the documents by position in the root lists. If the counts differ, that has been
    // reported and only the common part is compared.
    for (std::size_t i = 0; i < std::min(ra.size(), rb.size()); ++i) {
        std::vector<_QuarvelRecord> na, nb;
        unsigned ca = 1, cb = 1, fa = 0, fb = 0;
        if (a.q.GenerateQuarvelDocument(nullptr, ta, sa, na, ra[i], ca, 1, 0, fa) != 0 ||
            b.q.GenerateQuarvelDocument(nullptr, tb, sb, nb, rb[i], cb, 1, 0, fb) != 0) {
            diff << table << ": document " << i + 1 << " cannot be regenerated\n";
            continue;
        }
        // Sorted on both sides so that the order in which the nodes were generated does not count
        // as a difference.
        std::sort(na.begin(), na.end(), compareQuarvelRecord);
        std::sort(nb.begin(), nb.end(), compareQuarvelRecord);
        if (na.size() != nb.size())
            diff << table << ": document " << i + 1 << " nodes " << na.size() << " | " << nb.size() << "\n";
        for (std::size_t n = 0; n < std::min(na.size(), nb.size()); ++n) {
            const std::string x = o.dates ? na[n].text : undated(na[n].text);
            const std::string y = o.dates ? nb[n].text : undated(nb[n].text);
            if (x != y) diff << table << ": document " << i + 1 << " node " << na[n].id << " differs\n";
        }
    }
}

void compare_table(Side& a, Side& b, const std::string& table, const VolumeCompareOptions& o,
                   std::ostringstream& diff) {
    std::string schemaA, schemaB, aliasA, aliasB;
    short idA = 0, idB = 0;
    Q_TABLE_SCHEMA ca, cb;
    if (a.q.TableInfo(nullptr, table, schemaA, idA, aliasA, ca) != 0 ||
        b.q.TableInfo(nullptr, table, schemaB, idB, aliasB, cb) != 0) {
        diff << table << ": table entry unreadable\n";
        return;
    }
    if (o.ids && idA != idB) diff << table << ": id " << idA << " | " << idB << "\n";
    if (aliasA != aliasB) diff << table << ": alias " << aliasA << " | " << aliasB << "\n";
    Q_TABLE_SCHEMA sa, sb;
    Q_TABLEHandler ta, tb;
    // A failure to open ends the comparison of this table. If it is the second side that fails,
    // the first is closed before returning.
    if (a.q.OpenTable(nullptr, table, sa, ta) != 0) {
        diff << table << ": cannot be opened in the first\n";
        return;
    }
    if (b.q.OpenTable(nullptr, table, sb, tb) != 0) {
        diff << table << ": cannot be opened in the second\n";
        a.q.CloseTable(ta);
        return;
    }
    // Only these copies are changed to upper case. `sa` and `sb` stay as opened, since the reads
    // below use them with their handlers.
    Q_TABLE_SCHEMA ua = sa, ub = sb;
    if (o.upper_case) {
        upper_types(ua);
        upper_types(ub);
    }
    const std::string sd = qsm_m::schema_difference(ua, ub);
    if (!sd.empty()) diff << table << ": schema " << sd << "\n";

    std::vector<Key> ka, kb;
    if (!keys_of(a.q, ta, ka) || !keys_of(b.q, tb, kb)) diff << table << ": keys unreadable\n";
    if (ka.size() != kb.size()) diff << table << ": keys " << ka.size() << " | " << kb.size() << "\n";
    std::map<q_rec_t, q_rec_t> pairs;
    // Without key sections the keys are made from document ids, so their text may differ between
    // volumes and rows are paired by position alone. With key sections the text must match too. A
    // key missing on one side shifts the rest: A, B, C against A, C reports B against C at the
    // second place.
    const bool by_key = !sa.PK.empty();
    for (std::size_t i = 0; i < std::min(ka.size(), kb.size()); ++i) {
        const Key& x = ka[i];
        const Key& y = kb[i];
        if (by_key && x.text != y.text) {
            diff << table << ": key [" << x.text << "] | [" << y.text << "]\n";
            continue;
        }
        if (o.indexed_marks && x.entity.indexed != y.entity.indexed)
            diff << table << ": key [" << x.text << "] indexed " << x.entity.indexed << " | " << y.entity.indexed
                 << "\n";
        // Recorded before the documents are read, so the index comparison can still translate an
        // id whose document turned out to be unreadable.
        pairs[x.entity.DID] = y.entity.DID;
        if (sa.type) continue;  // nodes are compared as documents below
        std::vector<section_t> da, db;
        if (a.q.ReadDocument(nullptr, ta, sa, x.entity.DID, da) != 0 ||
            b.q.ReadDocument(nullptr, tb, sb, y.entity.DID, db) != 0) {
            diff << table << ": document of key [" << x.text << "] unreadable\n";
            continue;
        }
        if (da.size() != db.size())
            diff << table << ": key [" << x.text << "] sections " << da.size() << " | " << db.size() << "\n";
        for (std::size_t s = 0; s < std::min(da.size(), db.size()); ++s) {
            if (!o.dates && is_date(da[s].secName)) continue;
            if (da[s].secName != db[s].secName || da[s].secVal != db[s].secVal)
                diff << table << ": key [" << x.text << "] " << da[s].secName << "=" << da[s].secVal << " | "
                     << db[s].secName << "=" << db[s].secVal << "\n";
        }
    }
    // Both calls need the tables open, and the index comparison needs `pairs` complete, so they
    // come after the key loop and before the closes.
    if (sa.type) compare_xml(a, ta, sa, b, tb, sb, table, o, diff);
    if (o.postings) compare_indexes(a, ta, sa, b, tb, sb, table, pairs, diff);
    a.q.CloseTable(ta);
    b.q.CloseTable(tb);
}

}  // namespace

std::string CompareVolumes(const std::string& volA, const std::string& dbA, const std::string& volB,
                           const std::string& dbB, const VolumeCompareOptions& o) {
    Side a, b;
    a.vol = volA;
    b.vol = volB;
    // Failing to open is reported as text as well, so a caller that expects an empty result sees
    // it as a difference.
    if (a.q.OpenDatabase(dbA, volA, false) != 0) return "first database cannot be opened\n";
    a.open = true;
    if (b.q.OpenDatabase(dbB, volB, false) != 0) return "second database cannot be opened\n";
    b.open = true;
    std::ostringstream diff;
    std::vector<std::string> ta, tb;
    a.q.DescribeTable(ta);
    b.q.DescribeTable(tb);
    // binary_search needs both lists sorted. It also makes the order of the report independent of
    // the order in which the tables were created.
    std::sort(ta.begin(), ta.end());
    std::sort(tb.begin(), tb.end());
    for (const std::string& t : ta)
        if (std::binary_search(tb.begin(), tb.end(), t))
            compare_table(a, b, t, o, diff);
        else
            diff << t << ": table only in the first\n";
    for (const std::string& t : tb)
        if (!std::binary_search(ta.begin(), ta.end(), t)) diff << t << ": table only in the second\n";
    return diff.str();
}
