// The term-frequency dump: the terms of one section index with their
// document frequency, "[" term "]:(" df ")" a line, for the terms in at
// least the given number of documents.
#include <cstring>

#include "dump/dump_m.h"
#include "dump_frame.h"
#include "qsm/bdb_dbt.h"

int dump_m::term_frequency(std::uint32_t& min_df) {
    dump_frame::Opened o(*rm_, home);
    if (o.database(db) != 0 || o.table(table) != 0) return 1;
    std::string idxType;
    if (o.index_type(secname, idxType) != 0) return 1;
    if (o.index_cursor(secname, idxType == "INDEX_AS_NUMERIC" ? 2 : 0) != 0) return 1;
    dump_frame::Output out;
    if (out.open(f_flag, output, ".term.frequency") != 0) return o.fail();

    DBT k = bdb::dbt_out(), d = bdb::dbt_none();  // fetch_length reads the header
    int rc;
    while ((rc = o.cursor->get(o.cursor, &k, &d, DB_NEXT)) == 0) {
        const std::string term(static_cast<const char*>(k.data), k.size);
        postsize_t ps;
        const int frc = rm_->fetch_length(o.cursor, term, ps);
        if (frc != 0) {
            dump_frame::report_db(frc);
            return o.fail();
        }
        if (ps.df >= min_df) out.out() << "[" << out.text(term) << "]:(" << ps.df << ")\n";
    }
    if (rc != DB_NOTFOUND) {
        dump_frame::report_db(rc);
        return o.fail();
    }
    const int wrc = out.close();
    return o.finish() != 0 || wrc != 0 ? 1 : 0;
}
