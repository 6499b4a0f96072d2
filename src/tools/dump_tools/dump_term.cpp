// The term dumps of one section index: its terms; its terms with postings
// and positions; the positions of one document.
#include <cstdio>

#include "dump/dump_m.h"
#include "dump_frame.h"
#include "posting_read.h"

namespace {

// A number padded on the left with '0' to five characters, the zeros
// before a minus sign too.
std::string pad5(int v) {
    // For example 7 gives "00007", -12 gives "00-12", and 123456 is left whole, since nothing is
    // cut off.
    std::string s = std::to_string(v);
    return s.size() >= 5 ? s : std::string(5 - s.size(), '0') + s;
}

// The postings of the cursor's term: 0, or 1 after Berkeley DB's text of
// the failure, everything closed.
int term_postings(qsm_m& q, dump_frame::Opened& o, const std::string& term, bool locations, Postings& p) {
    // On failure the stores are closed here as well, so callers return 1 at once and must not use
    // the cursor again.
    const int rc = read_postings(q, o.idx, o.cursor, term, locations, p);
    if (rc == 0) return 0;
    dump_frame::report_db(rc);
    return o.fail();
}

}  // namespace

// Writes the terms alone, walking the index with selector 0 whatever its type, and reads no
// postings.
int dump_m::term() {
    dump_frame::Opened o(*rm_, home);
    if (o.database(db) != 0 || o.table(table) != 0 || o.index_cursor(secname, 0) != 0) return 1;
    dump_frame::Output out;
    if (out.open(f_flag, output, ".term") != 0) return o.fail();
    std::string t;
    int rc;
    while ((rc = next_term(o.cursor, t)) == 0) out.out() << "[" << out.text(t) << "]\n";
    if (rc != DB_NOTFOUND) return o.fail();
    return o.finish(out);
}

int dump_m::term_index() {
    dump_frame::Opened o(*rm_, home);
    if (o.database(db) != 0 || o.table(table) != 0) return 1;
    std::string idxType;
    if (o.index_type(secname, idxType) != 0) return 1;
    // Decided once from the index type, since it governs both how the postings are read and
    // whether a LOC list is written.
    const bool locations = !index_type_without_locations(idxType);
    if (o.term_cursor(secname, idxType) != 0) return 1;
    dump_frame::Output out;
    if (out.open(f_flag, output, ".term") != 0) return o.fail();
    std::string t;
    int rc;
    while ((rc = next_term(o.cursor, t)) == 0) {
        out.out() << "[" << out.text(t) << "]\n";
        Postings p;
        if (term_postings(*rm_, o, t, locations, p) != 0) return 1;
        out.out() << "\tDF(" << p.header.df << ") TTF(" << p.header.ttf << ") \n";
        // The positions of a term lie in one flat list, document after document, so this index
        // runs on across the ranks and is not set back for each. With TF 2 and then 3, the first
        // document takes positions 0 and 1, the second 2 to 4.
        std::size_t loc = 0;
        for (const rankinfo_t& r : p.ranks) {
            out.out() << "\t{DID:" << r.did << ", TF :" << r.tf << ", STF:" << r.stf << "}";
            if (locations) {
                out.out() << "    LOC:";
                // The second test stops at the end of the list if the frequencies add up to more
                // positions than were read.
                for (std::uint32_t k = 0; k < r.tf && loc < p.locs.size(); ++k, ++loc)
                    out.out() << "(" << p.locs[loc].psgNum << "," << p.locs[loc].wordNum << ") ";
            }
            out.out() << "\n";
        }
    }
    if (rc != DB_NOTFOUND) return o.fail();
    return o.finish(out);
}

// Writes one line for each position of each term in the chosen document, in the index's term order
// and not in the order of the text.
int dump_m::document_term_index() {
    const q_rec_t did = rm_->str2qrec(recid);
    dump_frame::Opened o(*rm_, home);
    if (o.database(db) != 0 || o.table(table) != 0) return 1;
    std::string idxType;
    if (o.index_type(secname, idxType) != 0) return 1;
    if (index_type_without_locations(idxType)) {
        std::cout << "There is no location information" << std::endl;
        // An index type without positions is not an error: after the message the result is 0 if
        // the stores close cleanly, and no output file is created.
        return o.finish();
    }
    if (o.term_cursor(secname, idxType) != 0) return 1;
    dump_frame::Output out;
    if (out.open(f_flag, output, ".term") != 0) return o.fail();
    std::string t;
    int rc;
    while ((rc = next_term(o.cursor, t)) == 0) {
        Postings p;
        if (term_postings(*rm_, o, t, true, p) != 0) return 1;
        std::size_t loc = 0;
        for (const rankinfo_t& r : p.ranks) {
            for (std::uint32_t k = 0; k < r.tf && loc < p.locs.size(); ++k, ++loc) {
                // Other documents are skipped inside the loop, not before it, because loc must
                // still move past their positions. If a document with TF 2 comes first, the wanted
                // one starts at position 2; skipping the whole rank would print its neighbour's
                // positions.
                if (r.did != did) continue;
                // The word number comes first here and the passage number second, the reverse of
                // term_index().
                out.out() << "(" << pad5(p.locs[loc].wordNum) << "," << pad5(p.locs[loc].psgNum) << ") [" << out.text(t)
                          << "]\n";
            }
        }
    }
    if (rc != DB_NOTFOUND) return o.fail();
    const int wrc = out.close();
    // This line goes to standard output even when the dump goes to a file, which is why the output
    // is closed separately instead of through o.finish(out).
    std::cout << "***************** end .........." << std::endl;
    return o.finish() != 0 || wrc != 0 ? 1 : 0;
}
