// Helpers shared by the tree-store sources: strict id texts, the cycle guard
// of stored-link walks and the index lookups of the type and level indexes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "reru/reru.h"

namespace reru {

// Deepest recursion of a walk; a sound tree is at most MAX_NODE_LEVEL deep.
inline constexpr int MAX_WALK_DEPTH = MAX_NODE_LEVEL + 1;

// Remembers the nodes a walk has visited; a node met twice means the stored
// links form a cycle.
class NodeGuard {
public:
    bool visit(q_rec_t id) { return seen_.insert(id).second; }

private:
    std::unordered_set<q_rec_t> seen_;
};

std::string id_text(q_rec_t id);

// A node id text: decimal digits only, at most 32 bits. The empty text is
// refused.
bool parse_id(const std::string& text, q_rec_t& id);

// The first virtual section whose first source is `source`; null when none.
const Virtual_Section* index_over(const Q_TABLE_SCHEMA& schema, const char* source);

// The one-term document of a node in the type or level index: one term, no
// word positions, section term count 1.
mapContainer single_term(q_rec_t node, const std::string& term);

// A level text of a sound node: 1..MAX_NODE_LEVEL.
bool parse_level(const std::string& text, int& level);

// Fixed records of a table's documents (reru_fixed_record.cpp).
//
// The section named `name` and the offset of its slot in the fixed record;
// null when the schema has no such basic section.
const Basic_Section* find_slot(const Q_TABLE_SCHEMA& schema, const std::string& name, std::uint32_t& offset);
// Every document id of the table, in record order, walked over the document
// store itself (documents without a key included). The cursor is closed
// before this returns: in concurrent-store mode an open read cursor would
// block writes to its file. 0, -4140 / -4141 for the cursor, else Berkeley
// DB's code of the failing step.
int document_ids(DB_TXN* txn, const Q_TABLEHandler& table, std::vector<q_rec_t>& ids);
// One change of a fixed record: `dlen` bytes at `offset` replaced by `bytes`.
struct RecordEdit {
    bool change = false;
    std::uint32_t offset = 0;
    std::uint32_t dlen = 0;
    std::string bytes;
};
// Visits every fixed record in id order in one pass of one cursor (under
// txn in logging mode; a write cursor in concurrent-store mode, `cdb`), and
// writes the change that
// `visit` asks for through it. `visit` gets the id and the record and
// returns 0 or a code that ends the walk. 0, -4140 / -4141 for the cursor,
// else the failing code.
int edit_records(
    DB_TXN* txn, const Q_TABLEHandler& table, bool cdb,
    const std::function<int(q_rec_t did, const char* record, std::uint32_t size, RecordEdit& edit)>& visit);
// Replaces `dlen` bytes of a document's fixed record at `offset` by the `n`
// bytes given (a partial put: dlen 0 inserts, n 0 deletes); Berkeley DB's code.
int splice_record(DB_TXN* txn, const Q_TABLEHandler& table, q_rec_t did, std::uint32_t offset, std::uint32_t dlen,
                  const void* bytes, std::uint32_t n);

}  // namespace reru
