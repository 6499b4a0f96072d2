// Table-level manager: the storage manager of one open database extended by
// services that read a whole table through one store (document ids in
// primary-key order, aggregates over a section index).
//
// `rm_m` adds no data members to `qsm_m`; it is used by one thread of one
// process, and every result it hands back (lists, result records) belongs to
// the caller.
#pragma once

#include <string>
#include <vector>

#include "qsm/qsm.h"

// Aggregate code: 1 MIN, 2 MAX, 3 SUM, 4 AVG, 5 COUNT.
struct revo_function_t {
    enum Code : int { kMin = 1, kMax = 2, kSum = 3, kAvg = 4, kCount = 5 };
    int func = 0;
    revo_function_t() = default;
    explicit revo_function_t(int f) : func(f) {}
};

// Result of one aggregate. A new result: type 6, empty value, found, count 0.
struct revo_result_t {
    int dataType = 6;
    std::string value;
    bool found = true;
    unsigned int count = 0;

    void setType(int t) { dataType = t; }
    void setValue(int v);
    void setValue(unsigned int v);
    void setValue(float v);
    void setValue(const std::string& v);
    // Wider forms for sums that do not fit 32 bits.
    void setValue(long long v);
    void setValue(unsigned long long v);
    void setValue(double v);
};

class rm_m : public qsm_m {
public:
    // Appends the id of every document of the table, in ascending order of
    // the primary-key texts.
    int DocListOrderByPK(const Q_TABLEHandler& table, std::vector<q_rec_t>& ids);

    // MIN, MAX, SUM, AVG or COUNT over the term store of one section index,
    // without reading documents. The caller passes a new result.
    int REVO_Aggregation_Function(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                                  const std::string& secName, const revo_function_t& function, revo_result_t& result);

    // One basic section of every stored document set to `value`, with no
    // index touched (reru_update_section.cpp): UpdateStaticSection for a
    // section of the fixed record, UpdateVariableSection for one of the
    // variable store. Every read and write runs under txn (null: none).
    // The value is checked before the first write; a later failure leaves
    // the documents before it changed unless the caller aborts txn.
    int UpdateStaticSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                            const std::string& secName, const std::string& value);
    int UpdateVariableSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                              const std::string& secName, const std::string& value);

    // Appends the id of every document of the table in id order, walked
    // over the document store (documents without a key included).
    int DocList(const Q_TABLEHandler& table, std::vector<q_rec_t>& ids);

    // Schema changes carried into every stored document of a table
    // (reru_section_records.cpp). `schema` is the table's schema as opened,
    // before the change; the documents are walked over the document store,
    // so documents without a key change too, in one pass of one cursor. In
    // logging mode the pass runs under txn, or under a transaction of its
    // own when txn is null; in concurrent-store mode (the tools') under none.
    // A fixed record whose length already shows the change (an earlier,
    // interrupted run) is passed over, so a rerun changes each record once.
    // 0, -4119 for a section of the wrong kind or type, the value codes of
    // PackStaticValue for a default that cannot be stored, else Berkeley DB's
    // code of the failed step; records before a failure stay changed unless
    // a transaction is aborted.
    //
    // The new section's bytes appended to every fixed record: its default
    // value encoded as a document insert would (a non-empty default other
    // than the now marker), else zero bytes (QINT, QUINT, QFLOAT, QBOOL),
    // the default cut to the width with zero padding (QCHAR) or the current
    // time (QDATE).
    int AddStaticSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                         const Basic_Section& section);
    // A 4-byte record number 0 (no value) appended for a variable section.
    int AddVariableSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                           const Basic_Section& section);
    // A fixed-record section's bytes cut out of every fixed record.
    int DropStaticSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                          const std::string& secName);
    // A variable section's records deleted and its 4-byte slots cut out.
    int DropVariableSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                            const std::string& secName);
    // A QCHAR section widened to `newSize`: zero bytes inserted after its
    // old bytes. -4119 for a missing or non-QCHAR section or a smaller width.
    int ResizeSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                      const std::string& secName, int newSize);

    // Copies the document and primary-key files of a table of the open
    // database into the volume's "backup" directory as "T.DOC.N" and
    // "T.PK.N", after a checkpoint (reru_table.cpp). copy_backup copies one
    // file to a new name that must not exist yet.
    int TableBackup(const std::string& table);
    int copy_backup(const std::string& source, const std::string& destination);

    // Removes the index store files of every basic section of the table
    // whose index type is not DO_NOT_INDEX (printing "T.S section index db
    // destroyed." for each one that had a file) and of every virtual section
    // (rm_drop_index.cpp); a lone dictionary or posting file goes too. 0, or
    // the first failing code (TableInfo's, or a removal's); the files removed
    // before it stay removed. Needs the database open.
    int DropTableIndex(const std::string& table);
};
