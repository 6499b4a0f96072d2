// Navigation over stored node rows, the one-section link write, the node-id
// sequence, order arithmetic and error texts of the tree store.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "reru/reru.h"
#include "reru_internal.h"
#include "share/Conversion.h"

namespace reru {

// Reads single sections of stored node rows and follows the links they hold. The id, order and
// level getters convert the text that readTextSection fetches, and the walks chain those getters
// from node to node, with id 0 ending a chain. A failed read travels up as its return code, and
// the walks append to the caller's vector. updateLink is the writing counterpart and checks a link
// before it is stored. The order arithmetic further down works on the order texts alone and does
// not touch the tables.
std::string id_text(q_rec_t id) { return std::to_string(id); }

// Accepts one to ten decimal digits and nothing else, so a sign or a blank fails. Ten digits
// always fit the 64-bit v, which lets the range check wait until after the loop: 4294967295 passes
// and 4294967296 does not. Zero and leading zeros are accepted, and id keeps its old value on
// failure.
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

// Goes through parse_id, so signs and garbled text fail before the range 1 to MAX_NODE_LEVEL is
// tested. The level is written on success only.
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
    // The bare subscript is enough to enter the term as a key with a default value.
    terms.locMap[term];
    return terms;
}

// Only the first section of each secList is compared, and the first match wins. The result points
// into schema, so it must not outlive it; nullptr means that no entry starts with source.
const Virtual_Section* index_over(const Q_TABLE_SCHEMA& schema, const char* source) {
    for (const auto& vs : schema.VS)
        if (!vs.secList.empty() && vs.secList.front() == source) return &vs;
    return nullptr;
}

}  // namespace reru

using namespace reru;

// The base of the getters below: text is assigned only when the read succeeded, and a nonzero code
// from ReadSection is handed on unchanged.
int Reru::readTextSection(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                          const char* secName, std::string& text) {
    section_t sec;
    const int rc = ReadSection(txn, tbl, schema, node, secName, sec);
    if (rc != 0) return rc;
    text = sec.secVal;
    return 0;
}

// Writes id as the very last step, after node has been used for the read. getChildren depends on
// this when it passes one variable as both.
int Reru::readIdSection(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                        const char* secName, q_rec_t& id) {
    std::string text;
    const int rc = readTextSection(txn, tbl, schema, node, secName, text);
    if (rc != 0) return rc;
    id = str2qrec(text);
    return 0;
}

int Reru::getParent(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                    q_rec_t& id) {
    return readIdSection(txn, tbl, schema, node, SYS_PARENT, id);
}

int Reru::getNext(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                  q_rec_t& id) {
    return readIdSection(txn, tbl, schema, node, SYS_NEXT, id);
}

int Reru::getPrevious(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                      q_rec_t& id) {
    return readIdSection(txn, tbl, schema, node, SYS_PREVIOUS, id);
}

int Reru::getChild(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                   q_rec_t& id) {
    // Id 0 is no stored node but the place above the roots, which getChildren answers from the
    // root list instead.
    if (node == 0) return -4811;
    return readIdSection(txn, tbl, schema, node, SYS_FIRSTCHILD, id);
}

int Reru::getOrder(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                   int& order) {
    std::string text;
    const int rc = readTextSection(txn, tbl, schema, node, SYS_ORDER, text);
    if (rc == 0) order = str2i(text);
    return rc;
}

int Reru::getLevel(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                   int& level) {
    std::string text;
    const int rc = readTextSection(txn, tbl, schema, node, SYS_LEVEL, text);
    if (rc == 0) level = str2i(text);
    return rc;
}

int Reru::getDate(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                  std::string& text) {
    return readTextSection(txn, tbl, schema, node, SYS_DATE, text);
}

int Reru::getMerge(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                   std::string& text) {
    return readTextSection(txn, tbl, schema, node, SYS_MERGE, text);
}

int Reru::getHeader(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                    std::string& text) {
    return readTextSection(txn, tbl, schema, node, SYS_HEADER, text);
}

int Reru::getTail(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                  std::string& text) {
    return readTextSection(txn, tbl, schema, node, SYS_TAIL, text);
}

// Follows the first child and then the next links. With first child 7 and next links 7 to 8 and 8
// to 0, ids gains 7 and 8. Children found before a failure stay in ids, so a caller must look at
// the return code first.
int Reru::getChildren(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& nodeRef,
                      std::vector<q_rec_t>& ids) {
    const q_rec_t node = nodeRef;
    if (node == 0) return getRoot(txn, tbl, ids);
    q_rec_t child = 0;
    int rc = getChild(txn, tbl, schema, node, child);
    if (rc != 0) return rc;
    NodeGuard guard;
    // The parent counts as visited too, so a sibling chain that leads back to it is caught as a
    // circle.
    guard.visit(node);
    while (child != 0) {
        if (!guard.visit(child)) return -4820;  // the chain runs in a circle
        ids.push_back(child);
        // The same variable is the node to read and the place for the result, which steps the loop
        // along the chain.
        rc = getNext(txn, tbl, schema, child, child);
        if (rc != 0) return rc;
    }
    return 0;
}

// Lists the whole sibling chain through the parent, so the node itself is in the result.
int Reru::getSibling(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                     std::vector<q_rec_t>& ids) {
    q_rec_t parent = 0;
    const int rc = getParent(txn, tbl, schema, node, parent);
    if (rc != 0) return rc;
    // A root has no parent row to list from; it adds nothing and still succeeds.
    if (parent == 0) return 0;
    return getChildren(txn, tbl, schema, parent, ids);
}

// Collects the ancestors from the nearest upwards and appends them reversed, so the root comes
// first. For node 9 under 7 under root 3, up holds 7, 3 and ids gains 3, 7. The node itself is
// left out, and ids is untouched unless the whole climb succeeds.
int Reru::getAncestor(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& nodeRef,
                      std::vector<q_rec_t>& ids) {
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
        // The guard stops a parent chain that returns to a node already passed; the size limit
        // stops one that is merely too long.
        if (!guard.visit(parent) || up.size() >= static_cast<std::size_t>(MAX_WALK_DEPTH)) return -4820;
        up.push_back(parent);
        cur = parent;
    }
    ids.insert(ids.end(), up.rbegin(), up.rend());
    return 0;
}

int Reru::getSysInfo(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                     sys_section_t& info) {
    std::vector<section_t> doc;
    const int rc = ReadDocument(txn, tbl, schema, node, doc);
    if (rc != 0) return rc;
    bool ok = info.set_identity(getSecVal(doc, SYS_RECID));
    // The setter stands before "&& ok" so that it runs even when an earlier one failed; the other
    // order would skip the remaining fields.
    ok = info.set_merge(getSecVal(doc, SYS_MERGE)) && ok;
    ok = info.set_date(getSecVal(doc, SYS_DATE)) && ok;
    ok = info.set_path(getSecVal(doc, SYS_HEADER), getSecVal(doc, SYS_TAIL)) && ok;
    ok = info.set_vocation(getSecVal(doc, SYS_TYPE), getSecVal(doc, SYS_LEVEL)) && ok;
    ok = info.set_affinity(getSecVal(doc, SYS_PARENT), getSecVal(doc, SYS_PREVIOUS), getSecVal(doc, SYS_NEXT),
                           getSecVal(doc, SYS_FIRSTCHILD), getSecVal(doc, SYS_ORDER)) &&
         ok;
    // A value cut to its field would name another node or level.
    return ok ? 0 : -4811;
}

// Fills typed fields from one read of the row. Unlike getSysInfo it has no field sizes to check,
// so only a failed read makes it fail, and info is then unchanged.
int Reru::getSystemInfo(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                        system_section_t& info) {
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

// The answer is in flag; the return value is 0 in both cases. The search is linear, so its cost
// grows with ids on each call.
int Reru::getretFlag(const std::vector<q_rec_t>& ids, const q_rec_t& id, bool& flag) {
    flag = std::find(ids.begin(), ids.end(), id) != ids.end();
    return 0;
}

// The first section of that name wins. An absent section and an empty one both give an empty
// string, so callers cannot tell them apart.
std::string Reru::getSecVal(const std::vector<section_t>& doc, const std::string& name) {
    for (const auto& s : doc)
        if (s.secName == name) return s.secVal;
    return std::string();
}

int Reru::updateLink(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                     const std::string& secName, const std::string& value) {
    if (is_link_section(secName)) {
        q_rec_t target = 0;
        // A link is a plain node id; a negative or garbled text would be
        // stored as some other node.
        if (!parse_id(value, target) || target == node) return -4832;
    }
    // The old value is not used. The read makes the write depend on the section being readable for
    // this node, and a failure here ends the call before anything is stored.
    section_t current;
    if (ReadSection(txn, tbl, schema, node, secName, current) != 0) return -4832;
    std::vector<section_t> doc{section_t(secName, value)};
    if (UpdateDocument(txn, tbl, schema, doc, node) != 0) return -4832;
    return 0;
}

// Gives the number after the stored one, so a stored 41 yields 42, and writes nothing back itself.
// Codes other than 0 and -4400 become -4830 and leave id alone.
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

// Order and level texts are written exactly. A whole number (an optional
// sign and digits) is stepped in decimal at any length, so 16777216 and
// 9007199254740993 have successors of their own; any other text is read as a
// double and written in its shortest form that reads back as the same double.

// A whole-number text: sign (true for minus) and its digits without leading
// zeros ("0" for zero).
bool whole_number(const std::string& text, bool& negative, std::string& digits) {
    std::size_t i = 0;
    negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    // Empty text or a lone sign has no digits and is not a number.
    if (i == text.size()) return false;
    for (std::size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') return false;
    while (i + 1 < text.size() && text[i] == '0') ++i;
    digits = text.substr(i);
    // "-0" loses its sign here, so that it compares equal to "0".
    if (digits == "0") negative = false;
    return true;
}

// Magnitude plus or minus one (the magnitude is above 0 for minus).
std::string step_magnitude(std::string digits, bool up) {
    std::size_t i = digits.size();
    // Works from the last digit to the first. The test comes before the decrement, so index 0 is
    // still handled and the unsigned index ends the loop cleanly.
    while (i-- > 0) {
        // A 9 going up or a 0 going down rolls over and passes the carry or borrow on; any other
        // digit takes the step and ends it. Thus 1299 becomes 1300.
        if (up ? digits[i] != '9' : digits[i] != '0') {
            digits[i] = static_cast<char>(digits[i] + (up ? 1 : -1));
            break;
        }
        digits[i] = up ? '0' : '9';
    }
    if (up && digits[0] == '0') digits.insert(0, 1, '1');  // all nines
    // A borrow can leave one leading zero, as when 1000 turns into 0999, and the digits must stay
    // free of them for compare_whole. A single "0", from 1 minus 1, is kept.
    if (!up && digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
    return digits;
}

// For whole numbers only the sign of delta counts and the step is one; for other texts delta
// itself is added.
std::string step_order(const std::string& order, int delta) {
    bool negative = false;
    std::string digits;
    if (whole_number(order, negative, digits)) {
        // Moving away from zero grows the magnitude, towards zero shrinks it.
        const bool away = negative == (delta < 0) || digits == "0";
        // Zero has no sign of its own and takes that of the step, so "0" with -1 gives "-1".
        if (digits == "0") negative = delta < 0;
        digits = step_magnitude(digits, away);
        // Drops the minus when the step reached zero: "-1" with +1 gives "0".
        return (negative && digits != "0" ? "-" : "") + digits;
    }
    const double v = Conversion::ReadNumber<double>(order) + delta;
    char text[32];
    // The shortest form of a double needs at most 24 characters, so the 32 bytes suffice. No end
    // mark is written, hence the string is built up to res.ptr.
    const auto res = std::to_chars(text, text + sizeof text, v);
    return std::string(text, res.ptr);
}

// -1, 0 or 1 as the whole numbers a and b compare.
int compare_whole(bool an, const std::string& a, bool bn, const std::string& b) {
    if (an != bn) return an ? -1 : 1;
    // Without leading zeros the longer digit string is the larger number, so 10 is above 9; at
    // equal length the text comparison matches the numeric one.
    int mag = a.size() != b.size() ? (a.size() < b.size() ? -1 : 1) : a.compare(b);
    if (mag != 0) mag = mag < 0 ? -1 : 1;
    // Among negative numbers the larger magnitude is the smaller value: -10 sorts before -9.
    return an ? -mag : mag;
}

}  // namespace

std::string Reru::getNextSequence(const std::string& order) { return step_order(order, 1); }

std::string Reru::getPrevSequence(const std::string& order) { return step_order(order, -1); }

// A strict comparison: equal orders give false. It is exact when both texts are whole numbers, so
// 9007199254740992 is below 9007199254740993, which as doubles would be equal. If either is not
// whole, both are compared as doubles.
bool Reru::_is_lt_nextOrder(const std::string& a, const std::string& b) {
    bool an = false, bn = false;
    std::string ad, bd;
    if (whole_number(a, an, ad) && whole_number(b, bn, bd)) return compare_whole(an, ad, bn, bd) < 0;
    return Conversion::ReadNumber<double>(a) < Conversion::ReadNumber<double>(b);
}

std::string Reru::xerr_msg(int code) { return std::string(err_msg(code)); }
