// The term-frequency dump: the terms of one section index with their
// document frequency, "[" term "]:(" df ")" a line, for the terms in at
// least the given number of documents.
#include "dump/dump_m.h"
#include "dump_frame.h"
#include "posting_read.h"

int dump_m::term_frequency(std::uint32_t& min_df) {
    dump_frame::Opened o(*rm_, home);
    if (o.database(db) != 0 || o.table(table) != 0) return 1;
    std::string idxType;
    if (o.index_type(secname, idxType) != 0) return 1;
    if (o.term_cursor(secname, idxType) != 0) return 1;
    dump_frame::Output out;
    if (out.open(f_flag, output, ".term.frequency") != 0) return o.fail();

    std::string term;
    int rc;
    while ((rc = next_term(o.cursor, term)) == 0) {
        postsize_t ps;
        const int frc = rm_->fetch_length(o.cursor, term, ps);
        if (frc != 0) {
            dump_frame::report_db(frc);
            return o.fail();
        }
        if (ps.df >= min_df) out.out() << "[" << out.text(term) << "]:(" << ps.df << ")\n";
    }
    if (rc != DB_NOTFOUND) return o.fail();
    return o.finish(out);
}
