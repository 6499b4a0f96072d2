/*
 * Walks the tree from the root list and compares each node's links with the position at which it
 * was reached, collecting the ids on the way. A cursor then lists the ids actually stored, and the
 * two sets must be equal. The walk stops at the first fault, and its text becomes the result; the
 * reads use no transaction, so changes should be committed before the check.
 */
#include "support/tree_check.h"

#include <db.h>

#include <cstring>
#include <set>
#include <sstream>
#include <vector>

#include "qsm/bdb_dbt.h"

namespace {

// State shared by the whole walk. An empty fault text means that nothing is wrong so far, so
// whatever writes to it must also end the walk.
struct Walker {
    Reru& db;
    const Q_TABLEHandler& tbl;
    const Q_TABLE_SCHEMA& schema;
    std::set<q_rec_t> seen;
    std::ostringstream fault;

    bool read(q_rec_t id, system_section_t& s) {
        if (db.getSystemInfo(nullptr, tbl, schema, id, s) != 0) {
            fault << "node " << id << " cannot be read";
            return false;
        }
        return true;
    }

    // Checks the children chain of `parent` (level `level`).
    bool chain(q_rec_t parent, q_rec_t first, int level) {
        q_rec_t prev = 0, cur = first;
        int lastOrder = 0;
        while (cur != 0) {
            // Recording the id before following its links makes a cycle end here instead of
            // looping forever, and also catches a node that hangs under two parents.
            if (!seen.insert(cur).second) {
                fault << "node " << cur << " reached twice";
                return false;
            }
            system_section_t s;
            if (!read(cur, s)) return false;
            // One chain of tests, so only the first mismatch is reported. Order values must rise
            // strictly but may have gaps: 10 then 30 passes, 10 then 10 does not. Type "L" must go
            // with having a first child, in both directions.
            if (s.recid != cur)
                fault << "node " << cur << " has SYS.RECID " << s.recid;
            else if (s.parent != parent)
                fault << "node " << cur << " parent " << s.parent << " not " << parent;
            else if (s.previous != prev)
                fault << "node " << cur << " previous " << s.previous << " not " << prev;
            else if (s.level != level)
                fault << "node " << cur << " level " << s.level << " not " << level;
            else if (prev != 0 && s.order <= lastOrder)
                fault << "node " << cur << " order " << s.order << " after " << lastOrder;
            else if ((s.firstchild != 0) != (s.type == "L"))
                fault << "node " << cur << " type " << s.type << " with first child " << s.firstchild;
            else if (parent == 0 && (s.next != 0 || s.previous != 0))
                fault << "root " << cur << " has sibling links";
            if (!fault.str().empty()) return false;
            if (s.firstchild != 0 && !chain(cur, s.firstchild, level + 1)) return false;
            lastOrder = s.order;
            prev = cur;
            // A root has no siblings, so its chain is one node long; the other roots come from the
            // root list.
            cur = parent == 0 ? 0 : s.next;
        }
        return true;
    }
};

}  // namespace

std::string check_xml_tree(Reru& db, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema) {
    Walker w{db, tbl, schema, {}, {}};
    std::vector<q_rec_t> roots;
    if (db.getRoot(nullptr, tbl, roots) != 0) return "root list cannot be read";
    for (q_rec_t r : roots)
        if (!w.chain(0, r, 1)) return w.fault.str();

    // Every stored row must have been reached from the root list.
    DBC* cursor = nullptr;
    if (db.CreateCursor(tbl.STATIC_SEC_DB, &cursor) != 0) return "cannot list rows";
    DBT key = bdb::dbt_out(), data = bdb::dbt_out();
    std::set<q_rec_t> stored;
    while (cursor->get(cursor, &key, &data, DB_NEXT) == 0) {
        q_rec_t id = 0;
        // The row's key is its document id, copied out because key.data need not be aligned for
        // q_rec_t.
        std::memcpy(&id, key.data, sizeof id);
        stored.insert(id);
    }
    db.CloseCursor(cursor);
    if (stored != w.seen) {
        std::ostringstream os;
        os << "stored rows " << stored.size() << ", reachable " << w.seen.size();
        // The set is ordered, so the lowest unreachable id is the one named.
        for (q_rec_t id : stored)
            if (!w.seen.count(id)) {
                os << "; unreachable " << id;
                break;
            }
        return os.str();
    }
    return std::string();
}
