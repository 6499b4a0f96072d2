// Regenerates a stored XML document as tagged-text node records whose links
// are numbered anew from 1, so that the records of one document form a
// tree of their own that the loader can store in another table.
//
// Record of a node, each line ended by "\n": "@DOCUMENT", "#SYS.RECID=n",
// "#SYS.MERGE=", "#SYS.HEADER=", "#SYS.TAIL=" (stored texts), "#SYS.TYPE="
// ("L" with a first child, else "T"), "#SYS.LEVEL=", "#SYS.PARENT=",
// "#SYS.PREVIOUS=", "#SYS.NEXT=", "#SYS.FIRSTCHILD=", "#SYS.ORDER=" (new
// numbers, 0 for none; the order counted from 1 among siblings),
// "#SYS.DATE=" (stored), one "#NAME=value" line per other section in schema
// order (no "SYS." section, no DOCUMENT), and "#DOCUMENT=" last.
//
// One guard covers the whole document, so a node reached twice (a link
// pointing back, a child shared by two parents) ends the walk with -4804
// instead of looping or duplicating a subtree.
#include <string>
#include <vector>

#include "reru/reru.h"
#include "reru_internal.h"
#include "share/diagnostics.h"

using namespace reru;

namespace {

void put_line(std::string& out, const char* name, const std::string& value) {
    out += "#";
    out += name;
    out += "=";
    out += value;
    out += "\n";
}

void put_line(std::string& out, const char* name, unsigned value) {
    put_line(out, name, std::to_string(static_cast<int>(value)));
}

}  // namespace

int Reru::GeneratePartialDocument(std::string& out, std::vector<section_t> sections, const unsigned& number,
                                  const std::string& merge, const std::string& header, const std::string& tail,
                                  const unsigned& level, const unsigned& parent, const unsigned& previous,
                                  const unsigned& next, const unsigned& firstChild, const unsigned& order,
                                  const std::string& date, const std::string& content) {
    out += "@DOCUMENT\n";
    put_line(out, SYS_RECID, number);
    put_line(out, SYS_MERGE, merge);
    put_line(out, SYS_HEADER, header);
    put_line(out, SYS_TAIL, tail);
    put_line(out, SYS_TYPE, std::string(firstChild != 0 ? "L" : "T"));
    put_line(out, SYS_LEVEL, level);
    put_line(out, SYS_PARENT, parent);
    put_line(out, SYS_PREVIOUS, previous);
    put_line(out, SYS_NEXT, next);
    put_line(out, SYS_FIRSTCHILD, firstChild);
    put_line(out, SYS_ORDER, order);
    put_line(out, SYS_DATE, date);
    for (const section_t& s : sections) {
        if (s.secName.compare(0, 4, "SYS.") == 0 || s.secName == NODE_DOCUMENT) continue;
        put_line(out, s.secName.c_str(), s.secVal);
    }
    put_line(out, NODE_DOCUMENT, content);
    return 0;
}

int Reru::GenerateQuarvelDocument(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                                  std::vector<_QuarvelRecord>& records, const unsigned& node, unsigned& counter,
                                  const unsigned& level, const unsigned& parent, unsigned& firstChild) {
    NodeGuard guard;
    return generate(txn, tbl, schema, records, node, counter, level, parent, firstChild, guard, 0);
}

int Reru::generate(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                   std::vector<_QuarvelRecord>& records, q_rec_t node, unsigned& counter, unsigned level,
                   unsigned parent, unsigned& firstChild, NodeGuard& guard, int depth) {
    if (depth > MAX_WALK_DEPTH) return -4804;
    q_rec_t cur = node;
    unsigned number = counter, order = 1, chainPrevious = 0;
    for (;;) {
        if (!guard.visit(cur)) return -4804;
        std::vector<section_t> doc;
        if (ReadDocument(txn, tbl, schema, cur, doc) != 0) {
            DiagnoseLine(DiagStream::Out, "error");
            return -4804;
        }
        q_rec_t prev = 0, next = 0, fc = 0;
        if (!parse_id(getSecVal(doc, SYS_PREVIOUS), prev) || !parse_id(getSecVal(doc, SYS_NEXT), next) ||
            !parse_id(getSecVal(doc, SYS_FIRSTCHILD), fc))
            return -4804;

        unsigned newFirstChild = 0;
        if (fc != 0) {
            ++counter;
            const int rc =
                generate(txn, tbl, schema, records, fc, counter, level + 1, number, newFirstChild, guard, depth + 1);
            if (rc != 0) return rc;
        }
        unsigned previous = chainPrevious;
        if (prev == 0) {
            previous = 0;
            firstChild = number;
        }
        unsigned nextNumber = 0;
        const bool last = next == 0;
        if (!last) {
            chainPrevious = number;
            cur = next;
            ++counter;
            nextNumber = counter;
        }
        _QuarvelRecord rec;
        rec.id = static_cast<std::int32_t>(number);
        GeneratePartialDocument(rec.text, doc, number, getSecVal(doc, SYS_MERGE), getSecVal(doc, SYS_HEADER),
                                getSecVal(doc, SYS_TAIL), level, parent, previous, nextNumber, newFirstChild, order,
                                getSecVal(doc, SYS_DATE), getSecVal(doc, NODE_DOCUMENT));
        ++order;
        records.push_back(std::move(rec));
        number = counter;
        if (last) return 0;
    }
}
