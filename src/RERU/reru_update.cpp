// Content update of a stored node and the bulk load of one renumbered node.
#include <cstdint>
#include <set>
#include <string>

#include "reru/reru.h"
#include "reru_internal.h"

using namespace reru;

namespace {

// The sections that hold a node's place in the tree and its stored text
// frame; an update never takes them from the caller.
bool is_protected(const std::string& name) {
    static const std::set<std::string> names{SYS_RECID,      SYS_TYPE,  SYS_LEVEL,  SYS_PARENT, SYS_PREVIOUS, SYS_NEXT,
                                             SYS_FIRSTCHILD, SYS_ORDER, SYS_HEADER, SYS_TAIL,   SYS_DATE};
    return names.count(name) != 0;
}

}  // namespace

int Reru::UpdateXmlDocument(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                            const std::vector<section_t>& doc, const q_rec_t& node) {
    std::vector<section_t> out;
    out.reserve(doc.size() + 1);
    for (const auto& s : doc)
        if (!is_protected(s.secName)) out.push_back(s);
    out.emplace_back(SYS_DATE, "_QUARVEL_DATE_");
    return UpdateDocument(txn, tbl, schema, out, node) == 0 ? 0 : -4802;
}

int Reru::UpdateXmlDocument(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                            const std::vector<section_t>& doc, const q_rec_t& node, q_rec_t& sequence) {
    const int rc = UpdateXmlDocument(txn, tbl, schema, doc, node);
    if (rc != 0) return rc;
    return drawNodeId(txn, tbl, sequence);
}

int Reru::XmlIDConversion(const std::vector<section_t>& doc, const q_rec_t& base, const q_rec_t& factor,
                          std::vector<section_t>& out) {
    q_rec_t old = 0;
    bool found = false;
    for (const auto& s : doc)
        if (s.secName == SYS_RECID) {
            old = str2qrec(s.secVal);
            found = true;
            break;
        }
    if (!found || old == 0) return -4833;
    const std::int64_t b = static_cast<std::int64_t>(base) * factor;
    if (b <= 0 || b > 0xFFFFFFFFll) return -4833;

    std::vector<section_t> conv;
    conv.reserve(doc.size());
    for (const auto& s : doc) {
        if (s.secName == SYS_RECID) {
            conv.emplace_back(s.secName, std::to_string(b));
        } else if (is_link_section(s.secName)) {
            const q_rec_t v = str2qrec(s.secVal);
            if (v == 0) {
                conv.emplace_back(s.secName, "0");
                continue;
            }
            const std::int64_t moved = b + static_cast<std::int64_t>(factor) * (static_cast<std::int64_t>(v) - old);
            // A link below the shift would be written as a negative text into
            // an unsigned section, that is, as some unrelated node.
            if (moved <= 0 || moved > 0xFFFFFFFFll) return -4833;
            conv.emplace_back(s.secName, std::to_string(moved));
        } else {
            conv.push_back(s);
        }
    }
    out.insert(out.end(), conv.begin(), conv.end());
    return 0;
}

int Reru::BulkXmlDocument(DB_TXN* txn, const Q_TABLEHandler& tbl, const Q_TABLE_SCHEMA& schema,
                          const std::vector<section_t>& doc, q_rec_t& did) {
    q_rec_t base = 0;
    const int rc = drawNodeId(txn, tbl, base);
    if (rc != 0) return rc;
    std::vector<section_t> conv;
    if (XmlIDConversion(doc, base, 1, conv) != 0) return -4800;
    if (InsertDocument(txn, tbl, schema, conv, did) != 0) return -4800;
    // A missing or empty parent is stored as its default "0": a root too.
    const std::string parent = getSecVal(conv, SYS_PARENT);
    if (parent == "0" || parent.empty()) {
        if (insertRootNode(txn, tbl, did) != 0) return -4800;
    }
    return did == str2qrec(getSecVal(conv, SYS_RECID)) ? 0 : -4800;
}
