// Reads one section value of the documents of a run of hits for sorting,
// grouping and the facades' answers: the hit's table is looked up only when
// it differs from the previous hit's, and a memory-resident value is
// preferred to the stored document.
#pragma once

#include <string>

#include "qsm/section_t.h"
#include "qsm/table_schema.h"
#include "qsm/tbl_handler.h"
#include "varivuz/Redo.h"

class HitSectionReader {
public:
    explicit HitSectionReader(Redo& redo) : redo_(redo) {}
    // The registry's lookup code.
    int table(short tid);
    // The value of the section of document did of the current table;
    // fromMemory tells where it came from. The storage manager's code when
    // the stored section cannot be read.
    int value(q_rec_t did, const std::string& section, std::string& out, bool& fromMemory);
    const Q_TABLEHandler& handle() const { return table_; }
    const Q_TABLE_SCHEMA& schema() const { return schema_; }
    // Whether the current table is an XML document table.
    bool xml() const { return xml_; }

private:
    Redo& redo_;
    bool looked_ = false;
    short tid_ = 0;
    Q_TABLEHandler table_;
    Q_TABLE_SCHEMA schema_;
    bool xml_ = false;
};

// ASCII letters lower-cased in place.
void lower_ascii(std::string& text);
