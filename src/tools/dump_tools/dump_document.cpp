// The document and primary-key dumps of one table, in primary-key order.
#include <cstring>

#include "dump/dump_m.h"
#include "dump_frame.h"
#include "qsm/bdb_dbt.h"
#include "qsm/document_walk.h"

namespace {

// The length is printed as the record holds it, while the value goes through Output::text, so
// after conversion the bytes between the brackets need not add up to secLen.
void sections(dump_frame::Output& out, const std::vector<section_t>& doc) {
    for (const section_t& s : doc) out.out() << s.secName << "(" << s.secLen << "):[" << out.text(s.secVal) << "]\n";
}

}  // namespace

int dump_m::document() {
    dump_frame::Opened o(*rm_, home);
    // A failed step has already printed its message and closed what was open, so a plain return is
    // enough here; later failures must go through o.fail().
    if (o.database(db) != 0 || o.table(table) != 0) return 1;
    std::vector<section_t> doc;
    dump_frame::Output out;
    if (r_flag) {
        // With a record id, one document is read directly, no cursor is made, and the output name
        // gets no suffix.
        const q_rec_t did = rm_->str2qrec(recid);
        const int rc = rm_->ReadDocument(nullptr, o.tbl, o.schema, did, doc);
        if (rc != 0) {
            dump_frame::report(*rm_, rc);
            return o.fail();
        }
        if (out.open(f_flag, output, "") != 0) return o.fail();
        out.out() << "********* [" << did << "] *******\n";
        sections(out, doc);
        out.out() << "******************************\n";
        return o.finish(out);
    }
    int rc = rm_->CreateCursor(o.tbl.PK_DB, &o.cursor);
    if (rc != 0) {
        // Cleared before o.fail(), which closes what o still holds, so that a cursor that was not
        // created is not taken for an open one.
        o.cursor = nullptr;
        dump_frame::report(*rm_, rc);
        return o.fail();
    }
    if (out.open(f_flag, output, ".doc") != 0) return o.fail();
    DBT k = bdb::dbt_out(), d = bdb::dbt_out();
    DocumentWalk walk(*rm_, o.tbl, o.schema);
    while ((rc = bdb::next_unless_stopped(o.cursor, &k, &d)) == 0) {
        pkentity_t e;
        if (d.size < sizeof e.DID) break;
        // Copied rather than read through a cast pointer, because the record's bytes need not be
        // aligned for the id's type. The size check above keeps the copy inside the record.
        std::memcpy(&e.DID, d.data, sizeof e.DID);
        if ((rc = walk.ReadDocument(e.DID, doc)) != 0) {
            // The walk works on o's table, so it is closed before o.fail() closes that table; the
            // normal path below keeps the same order.
            walk.Close();
            dump_frame::report(*rm_, rc);
            return o.fail();
        }
        out.out() << "**** [" << e.DID << "] ***\n";
        sections(out, doc);
        // The vector is reused for the next document, so the sections just written are dropped
        // first.
        doc.clear();
    }
    walk.Close();
    if (rc != 0 && rc != DB_NOTFOUND) {
        dump_frame::report_db(rc);
        return o.fail();
    }
    return o.finish(out);
}

int dump_m::primarykey() {
    dump_frame::Opened o(*rm_, home);
    if (o.database(db) != 0 || o.table(table) != 0) return 1;
    int rc = rm_->CreateCursor(o.tbl.PK_DB, &o.cursor);
    if (rc != 0) {
        o.cursor = nullptr;
        dump_frame::report(*rm_, rc);
        return o.fail();
    }
    dump_frame::Output out;
    if (out.open(f_flag, output, ".pk") != 0) return o.fail();
    DBT k = bdb::dbt_out(), d = bdb::dbt_out();
    while ((rc = bdb::next_unless_stopped(o.cursor, &k, &d)) == 0) {
        // The indexed mark is the byte after the document id.
        const bool indexed = d.size > 4 && static_cast<const unsigned char*>(d.data)[4] != 0;
        // The key is built from pointer and size, since a Berkeley DB key carries its length and
        // need not end in a zero byte.
        out.out() << "[" << out.text(std::string(static_cast<const char*>(k.data), k.size)) << "]:("
                  << (indexed ? 1 : 0) << ")\n";
    }
    // DB_NOTFOUND is how the cursor signals that it has passed the last record, so it is the
    // normal end of the loop.
    if (rc != DB_NOTFOUND) {
        dump_frame::report_db(rc);
        return o.fail();
    }
    return o.finish(out);
}
