// Record access shared by the posting-store, index-maintenance and search
// code: whole and partial reads and writes of header and block records
// (keys are built with qsm/bdb_dbt.h: a term's bytes, a block's record
// number). Private to the storage manager.
//
// scratch() is the thread's own buffer, valid until the next call on the
// same thread.
#pragma once

#include <db.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qsm/bdb_dbt.h"
#include "qsm/postsize_t.h"
#include "qsm/qsm_define.h"
#include "qsm_codes.h"

namespace qsm_post {

// The code of a damaged record (qsm_codes.h): here a block shorter than the
// header says, or a header whose length does not match its link count.
using qsm_code::kDamaged;
// Code for a posting list that a writer changed while it was being read:
// the caller reads its header and the list again.
constexpr int kChanged = -4137;

// The thread's buffer of header bytes: a header being read (until it is
// parsed) or being written. Each use ends within one record call, so the
// readers and the writers share it; it never shrinks.
std::vector<char>& scratch();

// Reads and parses the header of term: 0 with exist set, 0 with exist false
// when missing (ps untouched), a Berkeley DB code, or kDamaged.
int readHeader(DB* db, DB_TXN* txn, const std::string& term, postsize_t& ps, bool& exist);
// The same through a write cursor of the dictionary, which is left on the
// term's record when it exists.
int readHeaderAt(DBC* cur, const std::string& term, postsize_t& ps, bool& exist);
// Parses a header value as a cursor returned it; kDamaged when malformed.
int parseHeader(const DBT& value, postsize_t& ps);
// Partial write of the header record: replaces dlen bytes at doff by size
// bytes of data.
int spliceHeader(DB* db, DB_TXN* txn, const std::string& term, std::uint32_t doff, std::uint32_t dlen, const void* data,
                 std::uint32_t size);

// Header writes. With cur (a write cursor of the dictionary that
// readHeaderAt left on the term's record, or that found no record) the
// write goes through it; otherwise by key in txn.
//
// createHeader writes a new term's header (kInsertLinkError when it has no
// link, too many, or lf differs from its list; by key, an existing record
// is not replaced). The changes of a header ps read from the record of
// term: link n replaced by link (kUpdateLinkError when the write fails),
// link appended (kInsertLinkError when full or failing), link n removed
// (the record removed with its last link; kDeleteLinkError when the write
// fails). Header totals follow the link's df and ttf; the two size words
// of a written link are 0.
int createHeader(DB* db, DB_TXN* txn, DBC* cur, const std::string& term, const postsize_t& header);
int replaceLink(DB* db, DB_TXN* txn, DBC* cur, const std::string& term, const postsize_t& ps, std::size_t n,
                const linksize_t& link);
int addLink(DB* db, DB_TXN* txn, DBC* cur, const std::string& term, const postsize_t& ps, const linksize_t& link);
int removeLink(DB* db, DB_TXN* txn, DBC* cur, const std::string& term, const postsize_t& ps, std::size_t n);

// Reads exactly bytes bytes at offset off of block id into out; kDamaged
// when the record is shorter. Reading 0 bytes reads nothing.
int readBlock(DB* db, DB_TXN* txn, q_rec_t id, std::uint32_t off, std::uint32_t bytes, void* out);
// The length of block id in bytes, read without its bytes.
int blockSize(DB* db, DB_TXN* txn, q_rec_t id, std::uint32_t& size);
// Appends a new block record; its record number goes to id.
int appendBlock(DB* db, DB_TXN* txn, const void* data, std::uint32_t size, q_rec_t& id);
// Replaces dlen bytes at doff of block id by size bytes of data.
int spliceBlock(DB* db, DB_TXN* txn, q_rec_t id, std::uint32_t doff, std::uint32_t dlen, const void* data,
                std::uint32_t size);
int deleteBlock(DB* db, DB_TXN* txn, q_rec_t id);

}  // namespace qsm_post
