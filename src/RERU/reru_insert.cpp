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

bool links_parse(const NodeRow& r, q_rec_t& parent, q_rec_t& prev, q_rec_t& next, q_rec_t& fc) {
    return parse_id(r.parent, parent) && parse_id(r.previous, prev) && parse_id(r.next, next) &&
           parse_id(r.firstchild, fc);
}

}  // namespace

int Reru::drawNodeId(DB_TXN* txn, const Q_TABLEHandler& tbl, q_rec_t& id) {
    unsigned int stored = 0;
    int rc = GetSequence(txn, tbl, XML_SEQUENCE, stored, true);
    if (rc == 0) {
        id = stored + 1;
        return 0;
    }
    if (rc != -4400) return rc;
    rc = SetSequence(txn, tbl, XML_SEQUENCE, 1);
    if (rc != 0) return rc;
    id = 1;
    return 0;
}

int Reru::renumberFrom(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, q_rec_t s,
                       std::string order, const q_rec_t& stopAt) {
    NodeGuard guard;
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

int Reru::checkReplaceLinks(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                            const std::vector<section_t>& doc) {
    const NodeRow r = row_of(doc);
    q_rec_t parent = 0, prev = 0, next = 0, fc = 0;
    int level = 0;
    if (!links_parse(r, parent, prev, next, fc) || !parse_level(r.level, level)) return -4800;
    if ((fc != 0) != (r.type == "L") || (r.type != "L" && r.type != "T")) return -4800;
    if (parent == 0 && (prev != 0 || next != 0 || level != 1)) return -4800;
    if (prev != 0 && prev == next) return -4800;
    if (parent != 0 && (parent == prev || parent == next || parent == fc)) return -4800;

    system_section_t s;
    if (parent != 0) {
        if (getSystemInfo(txn, tbl, schema, parent, s) != 0 || s.level + 1 != level) return -4800;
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
        if (ReadSection(txn, tbl, schema, s.parent, SYS_RECID, probe) == 0) return -4800;
    }
    return 0;
}

int Reru::UpdateXmlLink(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                        const std::vector<section_t>& doc, const q_rec_t& /*node*/) {
    const NodeRow r = row_of(doc);
    const q_rec_t self = str2qrec(r.recid);
    const std::string id = id_text(self);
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
    guard.visit(self);
    q_rec_t child = str2qrec(r.firstchild);
    while (child != 0) {
        if (!guard.visit(child)) return -4802;
        if (updateLink(txn, tbl, schema, child, SYS_PARENT, id) != 0) return -4802;
        if (getNext(txn, tbl, schema, child, child) != 0) return -4802;
    }
    return 0;
}

int Reru::CheckXmlBatch(const std::vector<std::vector<section_t>>& nodes) {
    const std::size_t n = nodes.size();
    if (n == 0) return -4833;
    if (n == 1) return 0;
    struct Rel {
        q_rec_t parent = 0, prev = 0, next = 0, fc = 0;
        int level = 0;
    };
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
        if (x.prev != 0 && (rel[x.prev].next != i || rel[x.prev].parent != x.parent)) return -4833;
        if (x.next != 0 && (rel[x.next].prev != i || rel[x.next].parent != x.parent)) return -4833;
        if (x.prev == 0 && rel[x.parent].fc != i) return -4833;
    }
    for (std::size_t i = 1; i <= n; ++i)
        if (rel[i].fc != 0 && (rel[rel[i].fc].parent != i || rel[rel[i].fc].prev != 0)) return -4833;
    // Every further node must hang below the top node.
    std::vector<bool> seen(n + 1, false);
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

int Reru::InsertXmlDocument(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                            std::vector<section_t>& doc, const q_rec_t& pivot, const position_t& position, q_rec_t& did,
                            const int& nodeNum, int& idsize, q_rec_t& sequence) {
    idsize = 1;
    if (position < pLEFT || position > pREPLACE) return -4810;
    if (nodeNum < 0 || static_cast<q_rec_t>(nodeNum) >= MAX_NODE_ID) return -4800;
    const q_rec_t further = static_cast<q_rec_t>(nodeNum);

    // Everything that can be refused is checked before the sequence moves.
    q_rec_t relChild = 0;
    if (further > 0) {
        if (!parse_id(getSecVal(doc, SYS_FIRSTCHILD), relChild) || relChild < 2 || relChild > further + 1) return -4800;
    }
    section_t* recidSec = nullptr;
    if (position == pREPLACE) {
        for (auto& s : doc)
            if (s.secName == SYS_RECID) {
                recidSec = &s;
                break;
            }
        if (recidSec == nullptr) return -4800;
        if (checkReplaceLinks(txn, tbl, schema, doc) != 0) return -4800;
    }
    const bool besidePivot = position != pREPLACE && pivot != 0 && position != pNONE;
    NodeRow p;
    int pivotLevel = 0;
    if (besidePivot) {
        std::vector<section_t> pdoc;
        if (ReadDocument(txn, tbl, schema, pivot, pdoc) != 0) return -4800;
        p = row_of(pdoc);
        q_rec_t a, b, c, d;
        if (!links_parse(p, a, b, c, d) || !parse_level(p.level, pivotLevel)) return -4800;
        if (position == pDOWN && pivotLevel + 1 > MAX_NODE_LEVEL) return -4800;
        if (p.parent == "0" && position != pDOWN) {
            std::vector<q_rec_t> roots;
            if (getRoot(txn, tbl, roots) != 0) return -4800;
            if (std::find(roots.begin(), roots.end(), pivot) == roots.end()) return -4800;
        }
    }

    q_rec_t id = 0;
    int rc = drawNodeId(txn, tbl, id);
    if (rc != 0) return rc;
    if (id > MAX_NODE_ID - further) return -4800;
    if (further > 0) {
        rc = SetSequence(txn, tbl, XML_SEQUENCE, id + further);
        if (rc != 0) return rc;
    }
    sequence = id;
    did = 0;
    const std::string idText = id_text(id);
    const std::string fcText = further > 0 ? id_text(id + relChild - 1) : "0";
    const std::string typeText = further > 0 ? "L" : "T";

    if (position == pREPLACE) {
        recidSec->secVal = idText;
        recidSec->secLen = static_cast<int>(idText.size());
        if (InsertDocument(txn, tbl, schema, doc, did) != 0 || did != id) return -4800;
        if (UpdateXmlLink(txn, tbl, schema, doc, id) != 0) return -4800;
        const std::string parent = getSecVal(doc, SYS_PARENT);
        if (parent == "0") {
            // A root must be in the root list or no walk would find it.
            if (insertRootNode(txn, tbl, id) != 0) return -4800;
        } else {
            const q_rec_t pid = str2qrec(parent);
            std::string ptype;
            if (readTextSection(txn, tbl, schema, pid, SYS_TYPE, ptype) != 0) return -4800;
            if (ptype != "L") {
                rc = UpdateTypeIndex(txn, tbl, schema, pid, ptype, "L");
                if (rc != 0) return rc;
                if (updateLink(txn, tbl, schema, pid, SYS_TYPE, "L") != 0) return -4800;
            }
        }
        return 0;
    }

    sys_section_t sys;
    sys.set_identity(idText);
    sys.set_merge(getSecVal(doc, SYS_MERGE));
    sys.set_path(getSecVal(doc, SYS_HEADER), getSecVal(doc, SYS_TAIL));
    sys.set_date(getSecVal(doc, SYS_DATE));

    auto store = [&]() -> int {
        std::vector<section_t> out;
        out.reserve(schema.BS.size());
        for (const auto& bs : schema.BS) {
            const std::string name = bs.secName;
            std::string v = sys.value(name);
            if (v == NO_SYS_SECTION) v = getSecVal(doc, name);
            out.emplace_back(name, v);
        }
        if (InsertDocument(txn, tbl, schema, out, did) != 0 || did != id) return -4800;
        return 0;
    };
    auto link = [&](const std::string& node, const char* sec, const std::string& v) -> bool {
        return updateLink(txn, tbl, schema, str2qrec(node), sec, v) == 0;
    };

    if (!besidePivot || (p.parent == "0" && position != pDOWN)) {
        sys.set_vocation(typeText, "1");
        if (!sys.set_affinity("0", "0", "0", fcText, "1") || store() != 0) return -4800;
        rc = besidePivot ? insertRootNode(txn, tbl, pivot, position, id) : insertRootNode(txn, tbl, id);
        return rc == 0 ? 0 : -4800;
    }

    const std::string pivotText = id_text(pivot);
    if (position == pLEFT) {
        sys.set_vocation(typeText, p.level);
        if (!sys.set_affinity(p.parent, p.previous, pivotText, fcText, p.order) || store() != 0) return -4800;
        if (!link(pivotText, SYS_PREVIOUS, idText)) return -4800;
        if (p.previous == "0") {
            if (!link(p.parent, SYS_FIRSTCHILD, idText)) return -4800;
        } else if (!link(p.previous, SYS_NEXT, idText)) {
            return -4800;
        }
        const std::string k = getNextSequence(p.order);
        if (!link(pivotText, SYS_ORDER, k)) return -4800;
        return renumberFrom(txn, tbl, schema, str2qrec(p.next), k, 0) == 0 ? 0 : -4800;
    }
    if (position == pRIGHT) {
        const std::string k = getNextSequence(p.order);
        sys.set_vocation(typeText, p.level);
        // An order past the eight-character field would be stored cut.
        if (!sys.set_affinity(p.parent, pivotText, p.next, fcText, k) || store() != 0) return -4800;
        if (!link(pivotText, SYS_NEXT, idText)) return -4800;
        if (p.next != "0") {
            if (!link(p.next, SYS_PREVIOUS, idText)) return -4800;
            if (renumberFrom(txn, tbl, schema, str2qrec(p.next), k, 0) != 0) return -4800;
        }
        return 0;
    }
    // pDOWN: the new last child of the pivot.
    const std::string level = std::to_string(pivotLevel + 1);
    if (p.firstchild == "0") {
        rc = UpdateTypeIndex(txn, tbl, schema, pivot, p.type, "L");
        if (rc != 0) return rc;
        if (!link(pivotText, SYS_FIRSTCHILD, idText)) return -4800;
        if (!link(pivotText, SYS_TYPE, "L")) return -4800;
        sys.set_vocation(typeText, level);
        if (!sys.set_affinity(pivotText, "0", "0", fcText, "1")) return -4800;
    } else {
        if (!link(pivotText, SYS_TYPE, "L")) return -4800;
        q_rec_t last = 0;
        if (lastChild(txn, tbl, schema, str2qrec(p.firstchild), last) != 0) return -4800;
        const std::string lastText = id_text(last);
        if (!link(lastText, SYS_NEXT, idText)) return -4800;
        std::string lastOrder;
        if (readTextSection(txn, tbl, schema, last, SYS_ORDER, lastOrder) != 0) return -4800;
        sys.set_vocation(typeText, level);
        if (!sys.set_affinity(pivotText, lastText, "0", fcText, getNextSequence(lastOrder))) return -4800;
    }
    return store();
}
