// Navigation over stored node rows, the one-section link write, the node-id
// sequence, order arithmetic and error texts of the tree store.
#include <algorithm>
#include <cmath>
#include <string>

#include "reru/reru.h"
#include "reru_internal.h"

namespace reru {

std::string id_text(q_rec_t id) { return std::to_string(id); }

bool parse_id(const std::string& text, q_rec_t& id) {
    if (text.empty() || text.size() > 10) return false;
    unsigned long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    if (v > 0xFFFFFFFFull) return false;
    id = static_cast<q_rec_t>(v);
    return true;
}

bool parse_level(const std::string& text, int& level) {
    q_rec_t v = 0;
    if (!parse_id(text, v) || v < 1 || v > static_cast<q_rec_t>(MAX_NODE_LEVEL)) return false;
    level = static_cast<int>(v);
    return true;
}

mapContainer single_term(q_rec_t node, const std::string& term) {
    mapContainer terms;
    terms.did = node;
    terms.stf = 1;
    terms.loc_flag = false;
    terms.locMap[term];
    return terms;
}

const Virtual_Section* index_over(const Q_TABLE_SCHEMA& schema, const char* source) {
    for (const auto& vs : schema.VS)
        if (!vs.secList.empty() && vs.secList.front() == source) return &vs;
    return nullptr;
}

}  // namespace reru

using namespace reru;

int Reru::readTextSection(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                          const q_rec_t& node, const char* secName, std::string& text) {
    section_t sec;
    const int rc = ReadSection(txn, tbl, schema, node, secName, sec);
    if (rc != 0) return rc;
    text = sec.secVal;
    return 0;
}

int Reru::readIdSection(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                        const q_rec_t& node, const char* secName, q_rec_t& id) {
    std::string text;
    const int rc = readTextSection(txn, tbl, schema, node, secName, text);
    if (rc != 0) return rc;
    id = str2qrec(text);
    return 0;
}

int Reru::getParent(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                    const q_rec_t& node, q_rec_t& id) {
    return readIdSection(txn, tbl, schema, node, SYS_PARENT, id);
}

int Reru::getNext(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                  const q_rec_t& node, q_rec_t& id) {
    return readIdSection(txn, tbl, schema, node, SYS_NEXT, id);
}

int Reru::getPrevious(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                      const q_rec_t& node, q_rec_t& id) {
    return readIdSection(txn, tbl, schema, node, SYS_PREVIOUS, id);
}

int Reru::getChild(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                   const q_rec_t& node, q_rec_t& id) {
    if (node == 0) return -4811;
    return readIdSection(txn, tbl, schema, node, SYS_FIRSTCHILD, id);
}

int Reru::getOrder(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                   const q_rec_t& node, int& order) {
    std::string text;
    const int rc = readTextSection(txn, tbl, schema, node, SYS_ORDER, text);
    if (rc == 0) order = str2i(text);
    return rc;
}

int Reru::getLevel(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                   const q_rec_t& node, int& level) {
    std::string text;
    const int rc = readTextSection(txn, tbl, schema, node, SYS_LEVEL, text);
    if (rc == 0) level = str2i(text);
    return rc;
}

int Reru::getDate(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                  const q_rec_t& node, std::string& text) {
    return readTextSection(txn, tbl, schema, node, SYS_DATE, text);
}

int Reru::getMerge(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                   const q_rec_t& node, std::string& text) {
    return readTextSection(txn, tbl, schema, node, SYS_MERGE, text);
}

int Reru::getHeader(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                    const q_rec_t& node, std::string& text) {
    return readTextSection(txn, tbl, schema, node, SYS_HEADER, text);
}

int Reru::getTail(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                  const q_rec_t& node, std::string& text) {
    return readTextSection(txn, tbl, schema, node, SYS_TAIL, text);
}

int Reru::getChildren(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                      const q_rec_t& nodeRef, std::vector<q_rec_t>& ids) {
    const q_rec_t node = nodeRef;
    if (node == 0) return getRoot(txn, tbl, ids);
    q_rec_t child = 0;
    int rc = getChild(txn, tbl, schema, node, child);
    if (rc != 0) return rc;
    NodeGuard guard;
    guard.visit(node);
    while (child != 0) {
        if (!guard.visit(child)) return -4820;  // the chain runs in a circle
        ids.push_back(child);
        rc = getNext(txn, tbl, schema, child, child);
        if (rc != 0) return rc;
    }
    return 0;
}

int Reru::getSibling(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                     const q_rec_t& node, std::vector<q_rec_t>& ids) {
    q_rec_t parent = 0;
    const int rc = getParent(txn, tbl, schema, node, parent);
    if (rc != 0) return rc;
    if (parent == 0) return 0;
    return getChildren(txn, tbl, schema, parent, ids);
}

int Reru::getAncestor(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                      const q_rec_t& nodeRef, std::vector<q_rec_t>& ids) {
    const q_rec_t node = nodeRef;
    std::vector<q_rec_t> up;
    NodeGuard guard;
    guard.visit(node);
    q_rec_t cur = node;
    for (;;) {
        q_rec_t parent = 0;
        const int rc = getParent(txn, tbl, schema, cur, parent);
        if (rc != 0) return rc;
        if (parent == 0) break;
        if (!guard.visit(parent) || up.size() >= static_cast<std::size_t>(MAX_WALK_DEPTH))
            return -4820;
        up.push_back(parent);
        cur = parent;
    }
    ids.insert(ids.end(), up.rbegin(), up.rend());
    return 0;
}

int Reru::getSysInfo(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                     const q_rec_t& node, sys_section_t& info) {
    std::vector<section_t> doc;
    const int rc = ReadDocument(txn, tbl, schema, node, doc);
    if (rc != 0) return rc;
    bool ok = info.set_identity(getSecVal(doc, SYS_RECID));
    ok = info.set_merge(getSecVal(doc, SYS_MERGE)) && ok;
    ok = info.set_date(getSecVal(doc, SYS_DATE)) && ok;
    ok = info.set_path(getSecVal(doc, SYS_HEADER), getSecVal(doc, SYS_TAIL)) && ok;
    ok = info.set_vocation(getSecVal(doc, SYS_TYPE), getSecVal(doc, SYS_LEVEL)) && ok;
    ok = info.set_affinity(getSecVal(doc, SYS_PARENT), getSecVal(doc, SYS_PREVIOUS),
                           getSecVal(doc, SYS_NEXT), getSecVal(doc, SYS_FIRSTCHILD),
                           getSecVal(doc, SYS_ORDER)) &&
         ok;
    // A value cut to its field would name another node or level.
    return ok ? 0 : -4811;
}

int Reru::getSystemInfo(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                        const q_rec_t& node, system_section_t& info) {
    std::vector<section_t> doc;
    const int rc = ReadDocument(txn, tbl, schema, node, doc);
    if (rc != 0) return rc;
    info.recid = str2qrec(getSecVal(doc, SYS_RECID));
    info.merge = getSecVal(doc, SYS_MERGE);
    info.type = getSecVal(doc, SYS_TYPE);
    info.level = str2i(getSecVal(doc, SYS_LEVEL));
    info.parent = str2qrec(getSecVal(doc, SYS_PARENT));
    info.previous = str2qrec(getSecVal(doc, SYS_PREVIOUS));
    info.next = str2qrec(getSecVal(doc, SYS_NEXT));
    info.firstchild = str2qrec(getSecVal(doc, SYS_FIRSTCHILD));
    info.order = str2i(getSecVal(doc, SYS_ORDER));
    info.date = getSecVal(doc, SYS_DATE);
    return 0;
}

int Reru::getretFlag(const std::vector<q_rec_t>& ids, const q_rec_t& id, bool& flag) {
    flag = std::find(ids.begin(), ids.end(), id) != ids.end();
    return 0;
}

std::string Reru::getSecVal(const std::vector<section_t>& doc, const std::string& name) {
    for (const auto& s : doc)
        if (s.secName == name) return s.secVal;
    return std::string();
}

int Reru::updateLink(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                     const q_rec_t& node, const std::string& secName, const std::string& value) {
    if (is_link_section(secName)) {
        q_rec_t target = 0;
        // A link is a plain node id; a negative or garbled text would be
        // stored as some other node.
        if (!parse_id(value, target) || target == node) return -4832;
    }
    section_t current;
    if (ReadSection(txn, tbl, schema, node, secName, current) != 0) return -4832;
    std::vector<section_t> doc{section_t(secName, value)};
    if (UpdateDocument(txn, tbl, schema, doc, node) != 0) return -4832;
    return 0;
}

int Reru::XmlSequence(DB_TXN* txn, const Q_TABLEHandler& tbl, q_rec_t& id) {
    unsigned int stored = 0;
    const int rc = GetSequence(txn, tbl, XML_SEQUENCE, stored, false);
    if (rc == 0) {
        id = stored + 1;
        return 0;
    }
    // A table whose sequence was never created draws 1 first. Creating the
    // sequence here would make the next insertion draw 2 against document
    // id 1, so it is left to the insertion.
    if (rc == -4400) {
        id = 1;
        return 0;
    }
    return -4830;
}

namespace {

// Order and level texts of whole numbers stay plain decimals at any size the
// eight-character field holds (the six-digit float text would write one
// million as 1e+06, which an integer section reads back as 1).
bool whole_number_text(double v, std::string& out) {
    if (std::floor(v) != v || std::fabs(v) >= 16777216.0) return false;
    out = std::to_string(static_cast<long long>(v));
    return true;
}

}  // namespace

std::string Reru::getNextSequence(const std::string& order) {
    const float v = str2f(order) + 1.0f;
    std::string out;
    return whole_number_text(v, out) ? out : std::string(f2str(v));
}

std::string Reru::getPrevSequence(const std::string& order) {
    const float v = str2f(order) - 1.0f;
    std::string out;
    return whole_number_text(v, out) ? out : std::string(f2str(v));
}

bool Reru::_is_lt_nextOrder(const std::string& a, const std::string& b) {
    return str2f(a) < str2f(b);
}

std::string Reru::xerr_msg(int code) { return std::string(err_msg(code)); }
