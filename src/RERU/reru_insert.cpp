// Node insertion: a new root, a sibling left or right of a pivot, a last
// child of a pivot, or a node that brings its own links (replacement).
#include <algorithm>
#include <string>
#include <vector>

#include "reru/reru.h"
#include "reru_internal.h"

using namespace reru;

namespace {

// The twelve system sections of a stored node, read once.
struct NodeRow {
    // The values stay as text, with "0" standing for no such node, so callers compare against "0"
    // directly and convert only where they need a number.
    std::string recid, level, type, parent, previous, next, firstchild, order;
};

NodeRow row_of(const std::vector<section_t>& doc) {
    NodeRow r;
    r.recid = Reru::getSecVal(doc, SYS_RECID);
    r.level = Reru::getSecVal(doc, SYS_LEVEL);
    r.type = Reru::getSecVal(doc, SYS_TYPE);
    r.parent = Reru::getSecVal(doc, SYS_PARENT);
    r.previous = Reru::getSecVal(doc, SYS_PREVIOUS);
    r.next = Reru::getSecVal(doc, SYS_NEXT);
    r.firstchild = Reru::getSecVal(doc, SYS_FIRSTCHILD);
    r.order = Reru::getSecVal(doc, SYS_ORDER);
    return r;
}

// Parsing stops at the first id that fails, so after a false return the later outputs still hold
// whatever the caller put in them.
bool links_parse(const NodeRow& r, q_rec_t& parent, q_rec_t& prev, q_rec_t& next, q_rec_t& fc) {
    return parse_id(r.parent, parent) && parse_id(r.previous, prev) && parse_id(r.next, next) &&
           parse_id(r.firstchild, fc);
}

}  // namespace

// The new id is one past the value read from the sequence: a stored 41 gives 42.
int Reru::drawNodeId(DB_TXN* txn, const Q_TABLEHandler& tbl, q_rec_t& id) {
    unsigned int stored = 0;
    int rc = GetSequence(txn, tbl, XML_SEQUENCE, stored, true);
    if (rc == 0) {
        id = stored + 1;
        return 0;
    }
    // Code -4400 is taken as a sequence not yet started: it is set to 1 and the first node gets id
    // 1. Other codes go back to the caller unchanged.
    if (rc != -4400) return rc;
    rc = SetSequence(txn, tbl, XML_SEQUENCE, 1);
    if (rc != 0) return rc;
    id = 1;
    return 0;
}

// Walks right from s and gives each sibling the order that follows its left neighbour's; order
// arrives as the order of the node just before s. The walk ends at the first sibling for which
// _is_lt_nextOrder holds, and that sibling and those behind it keep their stored orders. A start
// of 0 changes nothing.
int Reru::renumberFrom(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, q_rec_t s,
                       std::string order, const q_rec_t& stopAt) {
    NodeGuard guard;
    // stopAt keeps a move from walking into the node being moved, which its old left neighbour may
    // still point at. Insertions pass 0, which adds no stop beyond the end of the chain.
    while (s != 0 && s != stopAt) {
        if (!guard.visit(s)) return -4820;
        std::string m;
        int rc = readTextSection(txn, tbl, schema, s, SYS_ORDER, m);
        if (rc != 0) return rc;
        if (_is_lt_nextOrder(order, m)) break;
        order = getNextSequence(order);
        rc = updateLink(txn, tbl, schema, s, SYS_ORDER, order);
        if (rc != 0) return rc;
        rc = getNext(txn, tbl, schema, s, s);
        if (rc != 0) return rc;
    }
    return 0;
}

// Follows the next links, one read per sibling, until one is 0. firstChild must be a real node, so
// callers test for "0" first. An only child is returned itself, and last is left untouched on
// failure.
int Reru::lastChild(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& firstChild,
                    q_rec_t& last) {
    NodeGuard guard;
    q_rec_t cur = firstChild;
    for (;;) {
        if (!guard.visit(cur)) return -4820;
        q_rec_t nx = 0;
        const int rc = getNext(txn, tbl, schema, cur, nx);
        if (rc != 0) return rc;
        if (nx == 0) break;
        cur = nx;
    }
    last = cur;
    return 0;
}

// Writes nothing. The links a replacing node brings must fit a gap its stored neighbours already
// agree on: to go between 5 and 8, node 5 must have 8 as its next, node 8 must have 5 as its
// previous, and both must have the parent that the new node names.
int Reru::checkReplaceLinks(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                            const std::vector<section_t>& doc) {
    const NodeRow r = row_of(doc);
    q_rec_t parent = 0, prev = 0, next = 0, fc = 0;
    int level = 0;
    if (!links_parse(r, parent, prev, next, fc) || !parse_level(r.level, level)) return -4800;
    // Type and first child have to agree: "L" exactly when there is a child, "T" otherwise.
    if ((fc != 0) != (r.type == "L") || (r.type != "L" && r.type != "T")) return -4800;
    // A root stands at level 1 without siblings, because roots are ordered by the root list and
    // not by links.
    if (parent == 0 && (prev != 0 || next != 0 || level != 1)) return -4800;
    if (prev != 0 && prev == next) return -4800;
    if (parent != 0 && (parent == prev || parent == next || parent == fc)) return -4800;

    system_section_t s;
    if (parent != 0) {
        if (getSystemInfo(txn, tbl, schema, parent, s) != 0 || s.level + 1 != level) return -4800;
        // Without a previous sibling the node will be the first child, so the parent's present
        // first child must be the node's next, or 0 if the parent has no children yet.
        if (prev == 0 && s.firstchild != next) return -4800;
    }
    if (prev != 0) {
        if (getSystemInfo(txn, tbl, schema, prev, s) != 0 || s.parent != parent || s.next != next) return -4800;
    }
    if (next != 0) {
        if (getSystemInfo(txn, tbl, schema, next, s) != 0 || s.parent != parent || s.previous != prev) return -4800;
    }
    if (fc != 0) {
        // Only an orphaned chain (its parent row gone) may be adopted; taking
        // the children of a living node would leave that node pointing at them.
        if (getSystemInfo(txn, tbl, schema, fc, s) != 0 || s.previous != 0 || s.parent == 0) return -4800;
        section_t probe;
        // A successful read means the chain's old parent still exists, so the adoption is refused.
        if (ReadSection(txn, tbl, schema, s.parent, SYS_RECID, probe) == 0) return -4800;
    }
    return 0;
}

// Turns the neighbours towards a node that is already stored with its own links. The id is taken
// from the document's record id section, so replace() has to write the drawn id there before
// calling this.
int Reru::UpdateXmlLink(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                        const std::vector<section_t>& doc, const q_rec_t& /*node*/) {
    const NodeRow r = row_of(doc);
    const q_rec_t self = str2qrec(r.recid);
    const std::string id = id_text(self);
    // The parent's first-child link changes only when no sibling precedes the node.
    if (r.parent != "0" && r.previous == "0") {
        if (updateLink(txn, tbl, schema, str2qrec(r.parent), SYS_FIRSTCHILD, id) != 0) return -4802;
    }
    if (r.previous != "0") {
        if (updateLink(txn, tbl, schema, str2qrec(r.previous), SYS_NEXT, id) != 0) return -4802;
    }
    if (r.next != "0") {
        if (updateLink(txn, tbl, schema, str2qrec(r.next), SYS_PREVIOUS, id) != 0) return -4802;
    }
    NodeGuard guard;
    // With the node itself in the guard, a child chain that leads back to it fails instead of
    // making the node its own parent.
    guard.visit(self);
    q_rec_t child = str2qrec(r.firstchild);
    while (child != 0) {
        if (!guard.visit(child)) return -4802;
        if (updateLink(txn, tbl, schema, child, SYS_PARENT, id) != 0) return -4802;
        if (getNext(txn, tbl, schema, child, child) != 0) return -4802;
    }
    return 0;
}

// Checks a batch whose links are batch numbers, 1 to n in vector order, with node 1 on top. Ranges
// are checked first, so that the later passes can index rel without bounds tests; then links are
// checked from both ends, and last that the whole batch hangs together.
int Reru::CheckXmlBatch(const std::vector<std::vector<section_t>>& nodes) {
    const std::size_t n = nodes.size();
    if (n == 0) return -4833;
    if (n == 1) return 0;
    struct Rel {
        q_rec_t parent = 0, prev = 0, next = 0, fc = 0;
        int level = 0;
    };
    // One slot more than there are nodes, so a batch number is its own index.
    std::vector<Rel> rel(n + 1);
    for (std::size_t i = 1; i <= n; ++i) {
        const NodeRow r = row_of(nodes[i - 1]);
        q_rec_t recid = 0;
        Rel& x = rel[i];
        if (!parse_id(r.recid, recid) || recid != i) return -4833;
        if (!parse_id(r.firstchild, x.fc) || x.fc > n || x.fc == i) return -4833;
        if (!parse_level(r.level, x.level)) return -4833;
        if (i == 1) continue;  // the top node's place comes from the pivot
        if (!parse_id(r.parent, x.parent) || !parse_id(r.previous, x.prev) || !parse_id(r.next, x.next)) return -4833;
        if (x.parent == 0 || x.parent > n || x.prev > n || x.next > n) return -4833;
        if (x.parent == i || x.prev == i || x.next == i) return -4833;
    }
    for (std::size_t i = 2; i <= n; ++i) {
        const Rel& x = rel[i];
        if (x.level != rel[x.parent].level + 1) return -4833;
        // Neighbours must name each other and share a parent. The top node's links were left at 0
        // above, so a node that names 1 as its previous or next sibling is refused here too.
        if (x.prev != 0 && (rel[x.prev].next != i || rel[x.prev].parent != x.parent)) return -4833;
        if (x.next != 0 && (rel[x.next].prev != i || rel[x.next].parent != x.parent)) return -4833;
        // A node without a previous sibling must be its parent's first child, which leaves one
        // chain of children per parent.
        if (x.prev == 0 && rel[x.parent].fc != i) return -4833;
    }
    for (std::size_t i = 1; i <= n; ++i)
        if (rel[i].fc != 0 && (rel[rel[i].fc].parent != i || rel[rel[i].fc].prev != 0)) return -4833;
    // Every further node must hang below the top node.
    std::vector<bool> seen(n + 1, false);
    // The pairwise checks let a detached ring through: if nodes 2 and 3 each name the other as
    // both previous and next under parent 1, while node 1 has no first child, all of them pass.
    // The walk from node 1 then counts 1 instead of 3, and the batch is refused.
    std::vector<q_rec_t> stack{1};
    std::size_t count = 0;
    while (!stack.empty()) {
        q_rec_t c = stack.back();
        stack.pop_back();
        for (; c != 0; c = rel[c].next) {
            if (seen[c]) return -4833;
            seen[c] = true;
            ++count;
            if (rel[c].fc != 0) stack.push_back(rel[c].fc);
            if (c == 1) break;  // the top node's own siblings are not in the batch
        }
    }
    return count == n ? 0 : -4833;
}

// One insertion between its steps: the checks (nothing written), the ids
// drawn, then the node stored in its place and linked into the tree.
class Reru::NodeInsert {
public:
    // The pivot and position are copied, while the table, schema, document and did are held by
    // reference and must outlive the object. The copy keeps the pivot intact when did is zeroed,
    // even if a caller passes one variable for both.
    NodeInsert(Reru& r, DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
               std::vector<section_t>& doc, const q_rec_t& pivot, const position_t& position, q_rec_t& did)
        : r_(r), txn_(txn), tbl_(tbl), schema_(schema), doc_(doc), pivot_(pivot), position_(position), did_(did) {}

    // Everything that can be refused, checked before the sequence moves.
    int check(int nodeNum);
    // Draws the node's id and reserves the ids of the further nodes after it.
    int reserve(q_rec_t& sequence);
    int store() { return position_ == pREPLACE ? replace() : place(); }

private:
    int checkReplacing();
    int readPivot();
    int replace();
    int place();
    int asRoot();
    int leftOfPivot();
    int rightOfPivot();
    int belowPivot();
    // The new row: the system sections of sys_, the others from the document.
    int storeRow();
    // True on success; the exact failure code is dropped, and callers report -4800 instead.
    bool link(const std::string& node, const char* sec, const std::string& v) {
        return r_.updateLink(txn_, tbl_, schema_, r_.str2qrec(node), sec, v) == 0;
    }

    Reru& r_;
    DB_TXN* txn_;
    const Q_TABLEHandler& tbl_;
    const Q_TABLE_SCHEMA& schema_;
    std::vector<section_t>& doc_;
    const q_rec_t pivot_;
    const position_t position_;
    q_rec_t& did_;

    // Number of batch nodes after the top one; their ids follow the top node's without a gap.
    q_rec_t further_ = 0;
    q_rec_t relChild_ = 0;           // the top node's first child, as a batch number
    section_t* recidSec_ = nullptr;  // pREPLACE: the node's own "SYS.RECID"
    bool besidePivot_ = false;
    NodeRow p_;  // the pivot's row, when besidePivot_
    int pivotLevel_ = 0;
    // This id and the texts below are filled by reserve(), so store() must not run before it.
    q_rec_t id_ = 0;
    std::string idText_, fcText_, typeText_;
    sys_section_t sys_;
};

int Reru::NodeInsert::check(int nodeNum) {
    if (position_ < pLEFT || position_ > pREPLACE) return -4810;
    // The bound also keeps MAX_NODE_ID - further_ in reserve() from wrapping below zero.
    if (nodeNum < 0 || static_cast<q_rec_t>(nodeNum) >= MAX_NODE_ID) return -4800;
    further_ = static_cast<q_rec_t>(nodeNum);
    if (further_ > 0) {
        // The top node is batch number 1, so with three further nodes its first child must be 2, 3
        // or 4.
        if (!parse_id(getSecVal(doc_, SYS_FIRSTCHILD), relChild_) || relChild_ < 2 || relChild_ > further_ + 1)
            return -4800;
    }
    if (position_ == pREPLACE) {
        const int rc = checkReplacing();
        if (rc != 0) return rc;
    }
    // A pivot of 0 or position pNONE means a plain new root, and no pivot row is read.
    besidePivot_ = position_ != pREPLACE && pivot_ != 0 && position_ != pNONE;
    return besidePivot_ ? readPivot() : 0;
}

// Keeps a pointer into doc_ for replace() to write through, so the vector must not grow or shrink
// between the two steps.
int Reru::NodeInsert::checkReplacing() {
    for (auto& s : doc_)
        if (s.secName == SYS_RECID) {
            recidSec_ = &s;
            break;
        }
    if (recidSec_ == nullptr) return -4800;
    return r_.checkReplaceLinks(txn_, tbl_, schema_, doc_) != 0 ? -4800 : 0;
}

int Reru::NodeInsert::readPivot() {
    std::vector<section_t> pdoc;
    if (r_.ReadDocument(txn_, tbl_, schema_, pivot_, pdoc) != 0) return -4800;
    p_ = row_of(pdoc);
    // Only the success of the parse matters here: it lets the placing steps convert the pivot's
    // link texts later without checking them again.
    q_rec_t a, b, c, d;
    if (!links_parse(p_, a, b, c, d) || !parse_level(p_.level, pivotLevel_)) return -4800;
    if (position_ == pDOWN && pivotLevel_ + 1 > MAX_NODE_LEVEL) return -4800;
    // A node set beside a root becomes a root next to it, so the pivot must be found in the root
    // list.
    if (p_.parent == "0" && position_ != pDOWN) {
        std::vector<q_rec_t> roots;
        if (r_.getRoot(txn_, tbl_, roots) != 0) return -4800;
        if (std::find(roots.begin(), roots.end(), pivot_) == roots.end()) return -4800;
    }
    return 0;
}

// Runs after check(), because from here on the sequence is changed.
int Reru::NodeInsert::reserve(q_rec_t& sequence) {
    int rc = r_.drawNodeId(txn_, tbl_, id_);
    if (rc != 0) return rc;
    // Subtracting on the right avoids the overflow that id_ + further_ could cause.
    if (id_ > MAX_NODE_ID - further_) return -4800;
    if (further_ > 0) {
        // The sequence moves to the last id of the batch: id 42 with three further nodes stores
        // 45, which reserves 43 to 45.
        rc = r_.SetSequence(txn_, tbl_, XML_SEQUENCE, id_ + further_);
        if (rc != 0) return rc;
    }
    sequence = id_;
    idText_ = id_text(id_);
    // Batch number k becomes id_ + k - 1, so with id 42 a first child numbered 2 is stored as 43.
    fcText_ = further_ > 0 ? id_text(id_ + relChild_ - 1) : "0";
    typeText_.assign(1, further_ > 0 ? 'L' : 'T');
    return 0;
}

int Reru::NodeInsert::replace() {
    // The drawn id must be in the document before it is stored and before UpdateXmlLink reads it
    // back.
    recidSec_->secVal = idText_;
    recidSec_->secLen = static_cast<int>(idText_.size());
    // The neighbours are about to be linked to id_, so a row stored under another id counts as a
    // failure.
    if (r_.InsertDocument(txn_, tbl_, schema_, doc_, did_) != 0 || did_ != id_) return -4800;
    if (r_.UpdateXmlLink(txn_, tbl_, schema_, doc_, id_) != 0) return -4800;
    const std::string parent = getSecVal(doc_, SYS_PARENT);
    if (parent == "0") {
        // A root must be in the root list or no walk would find it.
        return r_.insertRootNode(txn_, tbl_, id_) != 0 ? -4800 : 0;
    }
    const q_rec_t pid = r_.str2qrec(parent);
    std::string ptype;
    if (r_.readTextSection(txn_, tbl_, schema_, pid, SYS_TYPE, ptype) != 0) return -4800;
    // The parent may have been a leaf until now; both the type index and its stored type have to
    // change to "L".
    if (ptype != "L") {
        const int rc = r_.UpdateTypeIndex(txn_, tbl_, schema_, pid, ptype, "L");
        if (rc != 0) return rc;
        if (r_.updateLink(txn_, tbl_, schema_, pid, SYS_TYPE, "L") != 0) return -4800;
    }
    return 0;
}

// Fills the sections that don't depend on the place; the chosen branch adds level, type, links and
// order. A pivot that is a root leads to asRoot() unless the node goes below it.
int Reru::NodeInsert::place() {
    sys_.set_identity(idText_);
    sys_.set_merge(getSecVal(doc_, SYS_MERGE));
    sys_.set_path(getSecVal(doc_, SYS_HEADER), getSecVal(doc_, SYS_TAIL));
    sys_.set_date(getSecVal(doc_, SYS_DATE));
    if (!besidePivot_ || (p_.parent == "0" && position_ != pDOWN)) return asRoot();
    if (position_ == pLEFT) return leftOfPivot();
    if (position_ == pRIGHT) return rightOfPivot();
    return belowPivot();
}

// Builds the row in schema order. NO_SYS_SECTION marks a name that sys_ doesn't supply, whose
// value is then taken from the document; document sections that the schema doesn't list are not
// stored.
int Reru::NodeInsert::storeRow() {
    std::vector<section_t> out;
    out.reserve(schema_.BS.size());
    for (const auto& bs : schema_.BS) {
        const std::string name = bs.secName;
        std::string v = sys_.value(name);
        if (v == NO_SYS_SECTION) v = getSecVal(doc_, name);
        out.emplace_back(name, v);
    }
    if (r_.InsertDocument(txn_, tbl_, schema_, out, did_) != 0 || did_ != id_) return -4800;
    return 0;
}

int Reru::NodeInsert::asRoot() {
    sys_.set_vocation(typeText_, "1");
    if (!sys_.set_affinity("0", "0", "0", fcText_, "1") || storeRow() != 0) return -4800;
    const int rc =
        besidePivot_ ? r_.insertRootNode(txn_, tbl_, pivot_, position_, id_) : r_.insertRootNode(txn_, tbl_, id_);
    return rc == 0 ? 0 : -4800;
}

// The new node takes over the pivot's order, and the pivot and the siblings after it move up as
// far as needed.
int Reru::NodeInsert::leftOfPivot() {
    const std::string pivotText = id_text(pivot_);
    sys_.set_vocation(typeText_, p_.level);
    if (!sys_.set_affinity(p_.parent, p_.previous, pivotText, fcText_, p_.order) || storeRow() != 0) return -4800;
    if (!link(pivotText, SYS_PREVIOUS, idText_)) return -4800;
    // The pivot was the first child, so the parent must now start with the new node. The parent is
    // a real node here, because place() sends root pivots to asRoot().
    if (p_.previous == "0") {
        if (!link(p_.parent, SYS_FIRSTCHILD, idText_)) return -4800;
    } else if (!link(p_.previous, SYS_NEXT, idText_)) {
        return -4800;
    }
    // The pivot gets its order directly, so the renumbering starts at the sibling after it.
    const std::string k = r_.getNextSequence(p_.order);
    if (!link(pivotText, SYS_ORDER, k)) return -4800;
    return r_.renumberFrom(txn_, tbl_, schema_, r_.str2qrec(p_.next), k, 0) == 0 ? 0 : -4800;
}

int Reru::NodeInsert::rightOfPivot() {
    const std::string pivotText = id_text(pivot_);
    const std::string k = r_.getNextSequence(p_.order);
    sys_.set_vocation(typeText_, p_.level);
    // An order past the eight-character field would be stored cut.
    if (!sys_.set_affinity(p_.parent, pivotText, p_.next, fcText_, k) || storeRow() != 0) return -4800;
    if (!link(pivotText, SYS_NEXT, idText_)) return -4800;
    if (p_.next != "0") {
        if (!link(p_.next, SYS_PREVIOUS, idText_)) return -4800;
        // Starts from the new node's order, as the old next sibling may already hold that value.
        if (r_.renumberFrom(txn_, tbl_, schema_, r_.str2qrec(p_.next), k, 0) != 0) return -4800;
    }
    return 0;
}

// The new last child of the pivot.
int Reru::NodeInsert::belowPivot() {
    const std::string pivotText = id_text(pivot_);
    const std::string level = std::to_string(pivotLevel_ + 1);
    if (p_.firstchild == "0") {
        // The first child turns the pivot into an inner node, so the type index follows along with
        // the stored type.
        const int rc = r_.UpdateTypeIndex(txn_, tbl_, schema_, pivot_, p_.type, "L");
        if (rc != 0) return rc;
        if (!link(pivotText, SYS_FIRSTCHILD, idText_)) return -4800;
        if (!link(pivotText, SYS_TYPE, "L")) return -4800;
        sys_.set_vocation(typeText_, level);
        if (!sys_.set_affinity(pivotText, "0", "0", fcText_, "1")) return -4800;
    } else {
        if (!link(pivotText, SYS_TYPE, "L")) return -4800;
        q_rec_t last = 0;
        if (r_.lastChild(txn_, tbl_, schema_, r_.str2qrec(p_.firstchild), last) != 0) return -4800;
        const std::string lastText = id_text(last);
        // This link can be written before the new row exists because reserve() has already fixed
        // its id.
        if (!link(lastText, SYS_NEXT, idText_)) return -4800;
        std::string lastOrder;
        if (r_.readTextSection(txn_, tbl_, schema_, last, SYS_ORDER, lastOrder) != 0) return -4800;
        sys_.set_vocation(typeText_, level);
        if (!sys_.set_affinity(pivotText, lastText, "0", fcText_, r_.getNextSequence(lastOrder))) return -4800;
    }
    return storeRow();
}

// nodeNum counts the further nodes that will follow this one. On success sequence holds the top
// node's id, and did the same id as stored; if check() refuses, both are left as they were.
int Reru::InsertXmlDocument(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                            std::vector<section_t>& doc, const q_rec_t& pivot, const position_t& position, q_rec_t& did,
                            const int& nodeNum, int& idsize, q_rec_t& sequence) {
    idsize = 1;
    NodeInsert insert(*this, txn, tbl, schema, doc, pivot, position, did);
    int rc = insert.check(nodeNum);
    if (rc != 0) return rc;
    rc = insert.reserve(sequence);
    if (rc != 0) return rc;
    did = 0;
    return insert.store();
}
