// Table display, hit display, term scan and timing.
#include "lynx/lynx_document.h"

#include <db.h>

#include <iostream>
#include <vector>

#include "qsm/postsize_t.h"
#include "qsm/bdb_dbt.h"
#include "reru/reru.h"
#include "share/console_text.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

namespace {
// Prints to the console what a volume holds: table structure, the first hits of a result set, and
// the terms of a section index. The display methods collect lists through the inherited calls and
// print them. The term scan opens an index and a cursor through the shared rm and hands the cursor
// to WalkTermLengths, which calls back once per term. Table lookups go through the shared
// tablesInfo, so the engine's start-up has to come first. RedoTime supplies the elapsed seconds
// that the retrieval code prints.
const std::string kSeparator(47, '*');
}

int LynxDocument::TableList() {
    std::vector<std::string> tables;
    Redo().TableList(tables);
    unsigned long count = 0;
    for (const std::string& name : tables) {
        Q_TABLEHandler table;
        Q_TABLE_SCHEMA schema;
        if (tablesInfo->FindTable(name, table, schema) == 0) {
            count = 0;
            rm->DocumentCount(table, count);
        }
        std::cout << kSeparator << "\nTableSize:" << count << "\n" << kSeparator << "\n";
        DisplayTable(name);
    }
    std::cout << std::flush;
    return 0;
}

// A failed lookup is printed and its lists emptied, so no half-filled list is shown as the table's
// structure. The result is 0 even then, which lets TableList go on to the next table.
int LynxDocument::DisplayTable(const std::string& TBLName) {
    std::vector<Basic_Section> bs;
    std::vector<Virtual_Section> vs;
    std::vector<Union_Section> us;
    if (int rc = SectionList(TBLName, bs, vs, us); rc != 0) {
        std::cout << "ERROR:" << rc << "\n";
        bs.clear();
        vs.clear();
    }
    std::cout << kSeparator << "\n* Basic Table Info\n"
              << kSeparator << "\nTable Name:" << TBLName << "\nTable Section\n";
    for (const Basic_Section& b : bs)
        std::cout << "secName:" << b.secName << " dataType:" << b.dataType << " idxType:" << b.idxType << "\n";
    std::cout << kSeparator << "\n* Virtual Table Info\n" << kSeparator << "\n";
    for (const Virtual_Section& v : vs) std::cout << "secName:" << v.virsecName << " idxType:" << v.idxType << "\n";
    std::vector<std::string> keys;
    if (int rc = PrimarySectionList(TBLName, keys); rc != 0) {
        std::cout << "ERROR:" << rc << "\n";
        keys.clear();
    }
    std::cout << kSeparator << "\n* PK List\n" << kSeparator << "\n";
    for (const std::string& k : keys) std::cout << "PK:" << k << "\n";
    std::cout << std::flush;
    return 0;
}

// The failure code of DocumentList goes back unchanged, because the tool uses it as its exit
// status after a search.
int LynxDocument::DisplaySection(const q_rec_t& setNum, const std::string& secName) {
    std::vector<Document_t> docs;
    if (int rc = DocumentList(setNum, 0, 10, {secName}, false, docs); rc != 0) return rc;
    std::cout << kSeparator << "\n";
    for (const Document_t& d : docs) {
        std::cout << "TID:" << d.TID << " DID:" << d.DID;
        for (const section_t& s : d.sections) std::cout << " " << s.secName << " : " << ToConsole(s.secVal);
        std::cout << "\n";
    }
    std::cout << kSeparator << std::endl;
    return 0;
}

// Lists the terms whose document frequency reaches maxDF, which works as a lower bound. An unknown
// table gives FindTable's own code; later failures are printed and give 1. Once the index is open,
// each return path closes what was opened.
int ScanPostInfo::TermInfo(const std::string& TBLName, const std::string& SecName, std::uint32_t maxDF) {
    Q_TABLEHandler table;
    Q_TABLE_SCHEMA schema;
    if (int rc = tablesInfo->FindTable(TBLName, table, schema); rc != 0) return rc;
    Q_IDXHandler index;
    if (int rc = rm->OpenIndex(table, schema, SecName, bt_compare_t(0), index); rc != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return 1;
    }
    DBC* cursor = nullptr;
    if (int rc = rm->CreateCursor(index, &cursor); rc != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        rm->CloseIndex(index);
        return 1;
    }
    bool at_length = false;
    const int rc = WalkTermLengths(
        *rm, cursor,
        [&](const std::string& term, const postsize_t& ps) {
            // With maxDF 1000 a term of df 999 is skipped and one of df 1000 is printed; 0 lists
            // every term.
            if (ps.df >= maxDF) std::cout << ToConsole(term) << "\tDF\t" << ps.df << "\tTTF\t" << ps.ttf << "\n";
            return true;
        },
        at_length);
    // WalkTermLengths has already printed the error, so both handles are closed here without
    // further messages.
    if (rc != 0 && at_length) {
        rm->CloseCursor(cursor);
        rm->CloseIndex(index);
        return 1;
    }
    const int result = rc == 0 ? 0 : 1;
    std::cout << std::flush;
    // The cursor belongs to the index and has to be closed before it. A failed close turns an
    // otherwise good scan into 1.
    if (int c = rm->CloseCursor(cursor); c != 0) {
        std::cout << qsm_m::err_msg(c) << std::endl;
        rm->CloseIndex(index);
        return 1;
    }
    if (int c = rm->CloseIndex(index); c != 0) {
        std::cout << qsm_m::err_msg(c) << std::endl;
        return 1;
    }
    return result;
}

// Returns 0 both at the end of the index and when the callback stops the walk by returning false.
// at_length tells a failed length fetch from a failed cursor step, since both return a non-zero
// code.
int WalkTermLengths(qsm_m& q, DBC* cursor, const std::function<bool(const std::string&, const postsize_t&)>& each,
                    bool& at_length) {
    at_length = false;
    DBT key = bdb::dbt_out(), data = bdb::dbt_out();
    int rc;
    while ((rc = cursor->get(cursor, &key, &data, DB_NEXT)) == 0) {
        // The term is copied by its size, so it may hold zero bytes and outlives the later changes
        // to key.
        const std::string term(static_cast<const char*>(key.data), key.size);
        postsize_t ps;
        if (int f = q.fetch_length(cursor, term, ps); f != 0) {
            std::cout << qsm_m::err_msg(f) << std::endl;
            at_length = true;
            return f;
        }
        // fetch_length moved the cursor onto the term: the walk goes on from it.
        key = bdb::dbt_out();
        data = bdb::dbt_out();
        if (!each(term, ps)) return 0;
    }
    // DB_NOTFOUND is how Berkeley DB reports that no record follows, so it counts as success.
    if (rc == DB_NOTFOUND) return 0;
    std::cout << qsm_m::err_msg(rc) << std::endl;
    return rc;
}

lynx::RedoTime lynx::RedoTime::now() {
    RedoTime t;
    t.gettime();
    return t;
}

void lynx::RedoTime::gettime() { gettimeofday(&clock, nullptr); }

double lynx::RedoTime::operator-(RedoTime other) const {
    const long s1 = clock.tv_sec, u1 = clock.tv_usec, s2 = other.clock.tv_sec, u2 = other.clock.tv_usec;
    // Borrows one second when the microseconds would go negative: 5 s 200000 us minus 3 s 700000
    // us gives 1 + 500000/1000000 = 1.5.
    if (u1 < u2) return static_cast<double>(s1 - s2 - 1) + static_cast<double>(u1 + 1000000 - u2) / 1000000.0;
    return static_cast<double>(s1 - s2) + static_cast<double>(u1 - u2) / 1000000.0;
}
