// The schema and catalog dumps: the schema or table list, or one schema
// (or table) with every section block. Always on standard output.
#include <iostream>

#include "dump/dump_m.h"
#include "dump_frame.h"
#include "share/iconv_str.h"

namespace {

// Writes the blocks in a fixed order: basic, virtual, union, primary key, stop words. The flag
// concerns the stop words alone; names, aliases and delimiters are written as the schema holds
// them in both cases.
void section_blocks(const Q_TABLE_SCHEMA& s, bool euckr_stopwords) {
    std::ostream& o = std::cout;
    o << "****** BASIC SECTION ***************\n";
    for (const Basic_Section& b : s.BS)
        o << "secName:" << b.secName << "\nalias:" << b.alias << "\ndataType:" << b.dataType
          << "\nidxType:" << b.idxType << "\ndefValue:" << b.defValue << "\ndelimstring:[" << b.delimstring
          << "]\ndelstring:[" << b.delstring << "]\nstemming:" << b.stemming << "\nhanja:" << b.hanja
          << "\nstopword:" << b.stopword << "\nremoveElementTag:" << b.removeElementTag
          << "\nindexBigram:" << b.indexBigram << "\nidxStartPosition:" << b.idxStartPosition
          << "\nidxEndPosition:" << b.idxEndPosition << "\n\n";
    o << "****** VIRTUAL SECTION *************\n";
    for (const Virtual_Section& v : s.VS) {
        o << "virsecName:" << v.virsecName << "\nalias:" << v.alias << "\nidxType:" << v.idxType << "\ndelimstring:["
          << v.delimstring << "]\ndelstring:[" << v.delstring << "]\nstemming:" << v.stemming << "\nhanja:" << v.hanja
          << "\nstopword:" << v.stopword << "\nremoveElementTag:" << v.removeElementTag
          << "\nindexBigram:" << v.indexBigram << "\nidxStartPosition:" << v.idxStartPosition
          << "\nidxEndPosition:" << v.idxEndPosition << "\n";
        for (const std::string& n : v.secList) o << "\tsecName:" << n << "\n";
        o << "\n";
    }
    o << "****** UNION SECTION **************\n";
    for (const Union_Section& u : s.US) {
        o << "unisecName:" << u.unisecName << "\nalias:" << u.alias << "\n";
        for (const std::string& n : u.secList) o << "\tsecName:" << n << "\n";
        o << "\n";
    }
    o << "****** PRIMARY KEY SECTION *******\n";
    for (const std::string& n : s.PK) o << "secName:" << n << "\n";
    o << "\n****** STOP WORDS *****************\n";
    std::size_t i = 0;
    for (const std::string& w : s.SW) {
        // Breaks the line before words 10, 20 and so on, counted from 0: 23 words give rows of 10,
        // 10 and 3. The test for i > 0 keeps an empty row from coming first.
        if (i > 0 && i % 10 == 0) o << "\n";
        o << (euckr_stopwords ? UECONVCODE(w) : w) << " ";
        ++i;
    }
    o << "\n";
}

}  // namespace

// Without the x flag this lists the schema names; with it, one schema is read by name and written
// in full. Neither way opens a table, so o holds just the database.
int dump_m::schema() {
    dump_frame::Opened o(*rm_, home);
    if (o.database(db) != 0) return 1;
    if (!x_flag) {
        std::vector<std::string> names;
        const int rc = rm_->get_schema_list(names);
        if (rc != 0) {
            dump_frame::report(*rm_, rc);
            return o.fail();
        }
        std::cout << "****** Describe Schemas *******\n";
        for (const std::string& n : names) std::cout << n << "\n";
        std::cout << "*******************************\n";
        return o.finish();
    }
    Q_TABLE_SCHEMA s;
    const int rc = rm_->ReadSchema(nullptr, schema_name, s);
    if (rc != 0) {
        dump_frame::report(*rm_, rc);
        return o.fail();
    }
    std::cout << "************************************\n"
              << schema_name << ":TYPE[" << s.type << "]:AUX_FLAG:[" << s.aux_flag << "]:" << s.alias << "\n";
    // Stop words are converted to EUC-KR here, whereas catalog() writes them unconverted.
    section_blocks(s, true);
    return o.finish();
}

// With the t flag one table is described together with its schema; otherwise there is one line for
// each table, with its document count.
int dump_m::catalog() {
    dump_frame::Opened o(*rm_, home);
    if (o.database(db) != 0) return 1;
    // Reports the code, closes what o holds and gives 1, so that each failure below is a single
    // return. It is not for o's own steps, which have done all this themselves.
    auto failed = [&](int rc) {
        dump_frame::report(*rm_, rc);
        return o.fail();
    };
    if (t_flag) {
        bool xml = false, aux = false;
        std::string schemaName, alias;
        short id = 0;
        // Two sources feed this report: TableInfo gives the id, type, schema name and alias, and
        // o.table() below fills o.schema, from which the section blocks come.
        int rc = rm_->TableInfo(nullptr, table, xml, aux, schemaName, id, alias);
        if (rc != 0) return failed(rc);
        if (o.table(table) != 0) return 1;
        // The flags xml and aux are bools and print as 0 or 1.
        std::cout << "************************************\n"
                  << table << "ID[" << id << "]:TYPE[" << xml << "]AUX_FLAG:[" << aux << "]:(" << o.schema.df_in_segment
                  << ")" << schemaName << ":" << alias << "\n";
        section_blocks(o.schema, false);
        return o.finish();
    }
    std::vector<std::string> names;
    int rc = rm_->DescribeTable(names);
    if (rc != 0) return failed(rc);
    std::cout << "****** Describe Tables *******\ntable name:id:type:aux_flag:schema:size:alias\n";
    for (const std::string& n : names) {
        bool xml = false, aux = false;
        std::string schemaName, alias;
        short id = 0;
        // A failure part way through ends the dump, but the lines of the tables before it have
        // been written; the closing row of asterisks is then absent.
        if ((rc = rm_->TableInfo(nullptr, n, xml, aux, schemaName, id, alias)) != 0) return failed(rc);
        Q_TABLE_SCHEMA s;
        Q_TABLEHandler t;
        // This table is opened into a local handle that o knows nothing of, so o.finish() and
        // o.fail() do not close it. The loop has to close it itself before going on to the next
        // name.
        if ((rc = rm_->OpenTable(nullptr, n, s, t)) != 0) return failed(rc);
        unsigned long count = 0;
        rc = rm_->DocumentCount(t, count);
        // Closed before the result of the count is looked at, so that a failed count does not
        // leave the table open.
        const int crc = rm_->CloseTable(t);
        // When both calls fail, the code of the count is reported, as the earlier failure; a
        // failed close is reported only if the count succeeded.
        if (rc != 0 || crc != 0) return failed(rc != 0 ? rc : crc);
        std::cout << n << ":" << id << ":" << xml << ":" << aux << ":(" << s.df_in_segment << ")" << schemaName << ":"
                  << count << ":" << alias << "\n";
    }
    std::cout << "*******************************\n";
    return o.finish();
}
