// Rebuilds the XML text of a stored node with all its descendants by nesting
// the children's stored texts into their parent's text.
//
// A node's "DOCUMENT" text starts with its header (the opening tags of the
// elements that enclose it in the whole document) and ends with its tail
// (the matching closing tags); siblings share header and tail.
#include <string>
#include <vector>

#include "reru/reru.h"
#include "reru_internal.h"
#include "share/diagnostics.h"
#include "share/string_util.h"

using namespace reru;

namespace {

// Keeps what follows the first occurrence of `h` (nothing cut when absent).
void cut_after_header(std::string& x, const std::string& h) {
    if (h.empty()) return;
    const auto at = x.find(h);
    if (at != std::string::npos) x.erase(0, at + h.size());
}

// Keeps what precedes the last occurrence of `t`.
void cut_before_tail(std::string& x, const std::string& t) {
    if (t.empty()) return;
    const auto at = x.rfind(t);
    if (at != std::string::npos) x.erase(at);
}

// The element name of a tag description ("item id='3'" gives "item").
std::string element_name(const std::string& tag) {
    const auto sp = tag.find(' ');
    return sp == std::string::npos ? tag : tag.substr(0, sp);
}

// Nests the joined children's text `a` (framed by header `h` and tail `t`;
// `firstHeader` is the first child's header as stamped) into the parent's
// text before the closing tag of the deepest header element that the
// parent's text already holds.
int nest(std::string& parent, std::string a, const std::string& h, const std::string& firstHeader,
         const std::string& t) {
    std::vector<std::string> tags;  // the header's tag descriptions, outermost first
    StringUtil::SplitString(h, "<>", tags);
    std::size_t from = 0, point = std::string::npos, matched = 0;
    for (const auto& s : tags) {
        const auto open = parent.find("<" + s + ">", from);
        const auto close = parent.find("</" + element_name(s) + ">");
        if (open == std::string::npos || close == std::string::npos || open >= close) break;
        point = close;
        from = open;
        ++matched;
    }
    if (matched == 0) return -4804;
    cut_after_header(a, firstHeader);
    cut_before_tail(a, t);
    for (std::size_t k = tags.size(); k-- > matched;) a = "<" + tags[k] + ">" + a + "</" + element_name(tags[k]) + ">";
    parent.insert(point, a);
    return 0;
}

}  // namespace

int Reru::ReproduceXmlDocument(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                               const q_rec_t& node, std::string& text, const std::string& element,
                               const std::string& attribute, const std::string& sysSection) {
    return reproduce(txn, tbl, schema, node, text, element, attribute, sysSection, 0);
}

int Reru::reproduce(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema, const q_rec_t& node,
                    std::string& text, const std::string& element, const std::string& attribute,
                    const std::string& sysSection, int depth) {
    if (depth > MAX_WALK_DEPTH) return -4804;
    const bool outermost = depth == 0 && text.empty();
    const bool stamp = !element.empty() && !attribute.empty() && !sysSection.empty();
    if (stamp && sysSection != SYS_LEVEL && sysSection != SYS_TYPE) {
        DiagnoseLine(DiagStream::Out, "Cannot replace system section. (SYS.LEVEL or SYS.TYPE can be allowable.)");
        return -4804;
    }
    NodeGuard guard;
    std::string joined, firstHeader;
    q_rec_t cur = node;
    for (;;) {
        if (!guard.visit(cur)) return -4804;
        std::vector<section_t> doc;
        if (ReadDocument(txn, tbl, schema, cur, doc) != 0) return -4804;
        const std::string prev = getSecVal(doc, SYS_PREVIOUS);
        const std::string next = getSecVal(doc, SYS_NEXT);
        const std::string fc = getSecVal(doc, SYS_FIRSTCHILD);
        const std::string h = getSecVal(doc, SYS_HEADER);
        const std::string t = getSecVal(doc, SYS_TAIL);
        std::string x = getSecVal(doc, NODE_DOCUMENT);
        // The children are nested into the text as stored, whose tags are
        // the ones their headers name; the stamp comes after.
        if (!fc.empty() && fc != "0") {
            const int rc = reproduce(txn, tbl, schema, str2qrec(fc), x, element, attribute, sysSection, depth + 1);
            if (rc != 0) return -4804;
        }
        // The header is stamped alike, so that it is still found in the text.
        std::string hs = h;
        if (stamp) {
            const std::string v = getSecVal(doc, sysSection == SYS_LEVEL ? SYS_LEVEL : SYS_TYPE);
            StringUtil::ReplaceValue(x, element, attribute, v);
            StringUtil::ReplaceValue(hs, element, attribute, v);
        }
        if (outermost) {
            text = x;
            return 0;
        }
        if (joined.empty()) firstHeader = hs;
        const bool hasPrev = !prev.empty() && prev != "0";
        if (!next.empty() && next != "0") {
            if (hasPrev) cut_after_header(x, hs);
            cut_before_tail(x, t);
            joined += x;
            joined += "\n";
            cur = str2qrec(next);
            continue;
        }
        if (hasPrev) {
            cut_after_header(x, hs);
            x.insert(0, "\n");
        }
        joined += x;
        return nest(text, joined, h, firstHeader, t);
    }
}
