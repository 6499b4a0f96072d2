// Test volume for section-index tests: a TestVolume opened in logging or
// concurrent-store mode with table "T" of one section per data type, and the
// indexes opened on it, closed on destruction.
#pragma once

#include <string>
#include <vector>

#include "qsm/qsm.h"
#include "support/qsm_test_volume.h"

class IndexVolume {
public:
    // Sections of the schema: "TEXT" (QSTRING), "NUM" (QINT), "UNUM"
    // (QUINT), "FLT" (QFLOAT) indexed; "RAW" (QSTRING) not indexed.
    explicit IndexVolume(bool logging);
    ~IndexVolume();
    IndexVolume(const IndexVolume&) = delete;
    IndexVolume& operator=(const IndexVolume&) = delete;

    // 0 when the volume opened; the tests assert on it first.
    int status() const { return status_; }
    bool logging() const { return logging_; }

    // Opens a section index with the given documents per link; the volume
    // closes it at the end.
    int open(const std::string& sec, int selector, std::uint32_t segment, Q_IDXHandler& idx);

    // Begins and commits a caller transaction in logging mode (null and 0 in
    // concurrent-store mode).
    DB_TXN* begin();
    int commit(DB_TXN* t);

    // Raw record reads, for byte-level checks.
    int rawHeader(const Q_IDXHandler& idx, const std::string& term, std::string& bytes);
    int rawBlock(const Q_IDXHandler& idx, q_rec_t id, std::string& bytes);
    // The volume's data directory.
    std::string dataDir() const { return vol_.data(); }
    // Every key of the term dictionary in key order.
    std::vector<std::string> keys(const Q_IDXHandler& idx);

private:
    TestVolume vol_;

public:
    qsm_m& q;
    Q_TABLEHandler& table;
    Q_TABLE_SCHEMA& schema;

private:
    bool logging_;
    int status_ = -1;
    std::vector<Q_IDXHandler> opened_;
};
