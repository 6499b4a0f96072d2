// The XML facade: result trees of a page, nodes by id, relatives of a node
// and whole subtrees, read through the process-wide tree store.
#include "varivuz/XRedo.h"

#include <map>
#include <new>
#include <set>

#include "hit_section_reader.h"
#include "reru/reru.h"
#include "share/diagnostics.h"
#include "set_page_count.h"
#include "share/quarvel_error.h"
#include "stores/set_m.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "varivuz/facade_records.h"

namespace {

// Answered when a table opens but does not hold XML.
constexpr int kNotXmlTable = -2105;
constexpr int kOutOfMemory = -2907;

void full_system_section(const system_section_t& s, CXML_system_section_t& c) {
    c.node_id = s.recid;
    c.title = s.merge;
    c.level = s.level;
    c.type = s.type;
    c.parent_node_id = s.parent;
    c.left_node_id = s.previous;
    c.right_node_id = s.next;
    c.firstchild_node_id = s.firstchild;
    c.order = s.order;
    c.date = s.date;
}

// Sets three fields; the others keep the defaults of the record. X_Section uses this form when the
// caller does not ask for system data.
void short_system_section(const system_section_t& s, CXML_system_section_t& c) {
    c.node_id = s.recid;
    c.title = s.merge;
    c.level = s.level;
}

// Appends nodes that carry just a table and a node id. An id of 0 is passed on too, so a single
// step that found no neighbour shows up as a node with id 0.
void bare_nodes(const short& tid, const std::vector<q_rec_t>& ids, std::vector<CXML_node_t>& out) {
    for (q_rec_t id : ids) {
        CXML_node_t n;
        n.table_id = tid;
        n.system_section.node_id = id;
        out.push_back(std::move(n));
    }
}

int out_of_memory(const char* where) {
    DiagnoseLine(DiagStream::Err, std::string(where) + " (out of memory)");
    return kOutOfMemory;
}

// After a return of 0 the reader has its table open, and handle() and schema() can be used. An
// error from opening takes precedence over kNotXmlTable.
int xml_table(const short& tid, HitSectionReader& t) {
    const int rc = t.table(tid);
    if (rc != 0) return rc;
    return t.xml() ? 0 : kNotXmlTable;
}

}  // namespace

XRedo::XRedo() : Redo(false) {}

// Opens a reader of its own, so a caller's reader stays on its table. The XML check applies here
// as well, which makes the node-list call with sys set fail on a table that is not XML.
int XRedo::XmlSysInfo(const short& tid, const q_rec_t& node, system_section_t& info) {
    HitSectionReader t(*this);
    const int rc = xml_table(tid, t);
    if (rc != 0) return rc;
    return rm->getSystemInfo(nullptr, t.handle(), t.schema(), node, info);
}

// Appends the ids related to a node. Count matters for previous, next and children; the other
// types ignore it, and the roots ignore the node as well. The table is opened before the type is
// looked at, so a table error hides an unknown type.
int XRedo::XmlNode(const int& type, const short& tid, const q_rec_t& node, const std::uint32_t& count,
                   std::vector<q_rec_t>& ids) {
    HitSectionReader t(*this);
    int rc = xml_table(tid, t);
    if (rc != 0) return rc;
    using Step = int (Reru::*)(DB_TXN*, const Q_TABLEHandler&, const Q_TABLE_SCHEMA&, const q_rec_t&, q_rec_t&);
    // Walks a sibling chain from `from`, answering at most `limit` ids. A
    // damaged chain that leads back to a node met before ends the walk, so
    // a loop in stored links cannot grow the answer without end.
    auto walk = [&](Step step, q_rec_t from, std::uint32_t limit) {
        // Seeded with the start so that a way back to it counts as a loop: links 5 to 6, 6 to 7
        // and 7 to 5, walked from 5, answer 6 and 7 and then stop with 0.
        std::set<q_rec_t> seen{from};
        for (std::uint32_t i = 0; i < limit; ++i) {
            q_rec_t next = 0;
            const int r = (rm->*step)(nullptr, t.handle(), t.schema(), from, next);
            if (r != 0) return r;
            // An id of 0 marks the end of the chain. Like a repeated id, it ends the walk without
            // an error, and the ids gathered so far stay in the answer.
            if (next == 0 || !seen.insert(next).second) return 0;
            ids.push_back(next);
            from = next;
        }
        return 0;
    };
    switch (type) {
        case XREDO_ROOTS:
            rc = rm->getRoot(nullptr, t.handle(), ids);
            if (rc != 0) DiagnoseLine(DiagStream::Out, "e:" + std::to_string(rc));
            return rc;
        case XREDO_PARENT: {
            q_rec_t parent = 0;
            rc = rm->getParent(nullptr, t.handle(), t.schema(), node, parent);
            if (rc == 0) ids.push_back(parent);
            return rc;
        }
        case XREDO_PREVIOUS:
        case XREDO_NEXT: {
            const Step step = type == XREDO_PREVIOUS ? &Reru::getPrevious : &Reru::getNext;
            // Counts of 0 and 1 both go on to the single step below.
            if (count > 1) return walk(step, node, count);
            // A single step answers what it finds, 0 when there is none.
            q_rec_t id = 0;
            rc = (rm->*step)(nullptr, t.handle(), t.schema(), node, id);
            if (rc == 0) ids.push_back(id);
            return rc;
        }
        case XREDO_CHILDREN: {
            // A count of 0 asks for the whole list of children at once. Otherwise the first child
            // is fetched and its following siblings are walked: a count of 3 gives that child and
            // at most 2 more.
            if (count == 0) return rm->getChildren(nullptr, t.handle(), t.schema(), node, ids);
            q_rec_t child = 0;
            rc = rm->getChild(nullptr, t.handle(), t.schema(), node, child);
            // A node without children is no error: rc is 0 here and ids stays as it was.
            if (rc != 0 || child == 0) return rc;
            ids.push_back(child);
            return walk(&Reru::getNext, child, count - 1);
        }
        case XREDO_SIBLINGS: return rm->getSibling(nullptr, t.handle(), t.schema(), node, ids);
        case XREDO_ANCESTORS: return rm->getAncestor(nullptr, t.handle(), t.schema(), node, ids);
        default: return -2904;
    }
}

// The ids are gathered in a local list, so out changes only when the lookup succeeds.
int XRedo::XmlNodeInfo(const int& type, const short& tid, const q_rec_t& node, const std::uint32_t& count,
                       std::vector<CXML_node_t>& out) {
    DiagnoseLine(DiagStream::Out, "XmlNodeInfo type " + std::to_string(type) + " table " + std::to_string(tid) +
                                      " node " + std::to_string(node));
    // The count comes from the client: no more ids than a document list may hold.
    int rc = CheckingLimitedDocListSize(count);
    if (rc != 0) return rc;
    std::vector<q_rec_t> ids;
    rc = XmlNode(type, tid, node, count, ids);
    if (rc != 0) return rc;
    bare_nodes(tid, ids, out);
    return 0;
}

// Gives the ids of a subtree in the order IterTreeDFS reports them, as bare nodes. Titles and
// levels are not filled in.
int XRedo::XmlGetTree(const short& tid, const q_rec_t& root, std::vector<CXML_node_t>& out) {
    HitSectionReader t(*this);
    int rc = xml_table(tid, t);
    if (rc != 0) return rc;
    std::vector<q_rec_t> ids;
    rc = rm->IterTreeDFS(nullptr, t.handle(), t.schema(), root, ids);
    if (rc != 0) return rc;
    bare_nodes(tid, ids, out);
    return 0;
}

// Turns one page of a result set into flat tree nodes: the page is read, its hits are grouped by
// table, and for each table a tree is built from the hits and flattened onto the end of flat. If a
// later table fails, flat keeps the nodes of the earlier ones, so callers should use it only after
// a return of 0.
int XRedo::XmlDocumentList(const q_rec_t& setNum, const std::uint32_t& start, const std::uint32_t& count,
                           std::vector<result_sys_node_t>& flat) {
    int rc = CheckingLimitedDocListSize(count);
    if (rc != 0) return rc;
    std::vector<set_post_t> page;
    rc = sm->Set_page(setNum, start, SetPageCount(count), page);
    if (rc != 0) {
        DiagnoseLine(DiagStream::Out, QuarvelError::GetErrorMsg(rc));
        return rc;
    }
    if (page.empty()) return 0;
    // Hits grouped by table, each table's in page order; tables then come
    // in ascending id, not in rank order.
    std::map<short, std::vector<q_rec_t>> byTable;
    try {
        flat.reserve(flat.size() + page.size());
        // A page of (table 2, doc 9), (1, 4), (2, 3) becomes table 1 with 4, then table 2 with 9
        // and 3.
        for (const set_post_t& h : page) byTable[h.TID].push_back(h.DID);
    } catch (const std::bad_alloc&) {
        return out_of_memory(__FILE__ ":XmlDocumentList");
    }
    HitSectionReader t(*this);
    for (const auto& [tid, hits] : byTable) {
        rc = t.table(tid);
        if (rc != 0) return rc;
        std::vector<q_rec_t> tree;
        rc = rm->BuildTree(nullptr, t.handle(), t.schema(), hits, tree);
        if (rc != 0) {
            DiagnoseLine(DiagStream::Out, "BuildTree error:" + std::to_string(rc));
            return rc;
        }
        // An id of 0 stands for no node, so it is taken out before the tree is flattened.
        std::erase(tree, q_rec_t{0});
        // Gets the hits beside the tree, since the tree alone is a plain list of ids that does not
        // tell which nodes were hits.
        rc = rm->BuildFlatSysTree(nullptr, t.handle(), t.schema(), hits, tree, flat);
        if (rc != 0) {
            DiagnoseLine(DiagStream::Out, "BuildFlatTree error:" + std::to_string(rc));
            return rc;
        }
    }
    return 0;
}

// Adds document sections to the flat nodes, keeping their order. With no sections asked for, the
// documents are not read and the primary key stays at its default. The sys flag is passed on to
// the document read and also chooses between the full and the short system data.
int XRedo::X_Section(const std::vector<result_sys_node_t>& flat, const std::vector<std::string>& sections,
                     const bool& sys, std::vector<CXML_node_t>& out) {
    HitSectionReader t(*this);
    for (const result_sys_node_t& f : flat) {
        CXML_node_t n;
        n.search_flag = f.search_flag;
        n.table_id = f.table_id;
        if (!sections.empty()) {
            int rc = t.table(f.table_id);
            if (rc != 0) return rc;
            std::vector<section_t> doc;
            rc = CR(t.handle(), t.schema(), f.system_section.recid, sections, doc, n.primary_key, sys);
            if (rc != 0) return rc;
            C_Section(doc, n.sections);
        }
        if (sys)
            full_system_section(f.system_section, n.system_section);
        else
            short_system_section(f.system_section, n.system_section);
        out.push_back(std::move(n));
    }
    return 0;
}

// The page form: the tree is built into a local list first, so out is untouched if that part
// fails. An error while sections are read can leave out partly filled.
int XRedo::XmlNodeList(const q_rec_t& setNum, const std::uint32_t& start, const std::uint32_t& count,
                       const std::vector<std::string>& sections, const bool& sys, std::vector<CXML_node_t>& out) {
    int rc = CheckingLimitedDocListSize(count);
    if (rc != 0) return rc;
    std::vector<result_sys_node_t> flat;
    rc = XmlDocumentList(setNum, start, count, flat);
    if (rc != 0) return rc;
    return X_Section(flat, sections, sys, out);
}

// The form for nodes named by the caller: answers follow the input order, and repeated nodes are
// answered again. Unlike X_Section, it calls CR even when the section list is empty.
int XRedo::XmlNodeList(const std::vector<CXML_node_t>& in, const std::vector<std::string>& sections, const bool& sys,
                       std::vector<CXML_node_t>& out) {
    // Capped before the cast: a size of 2^32 + 5 would otherwise wrap to 5 and pass the limit
    // check.
    const std::uint32_t n = in.size() > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(in.size());
    int rc = CheckingLimitedDocListSize(n);
    if (rc != 0) return rc;
    HitSectionReader t(*this);
    for (const CXML_node_t& node : in) {
        CXML_node_t answer;
        // No search took place, so the nodes asked for are themselves marked as hits.
        answer.search_flag = true;
        answer.table_id = node.table_id;
        answer.system_section.node_id = node.system_section.node_id;
        rc = t.table(node.table_id);
        if (rc != 0) return rc;
        std::vector<section_t> doc;
        rc = CR(t.handle(), t.schema(), node.system_section.node_id, sections, doc, answer.primary_key, sys);
        if (rc != 0) return rc;
        C_Section(doc, answer.sections);
        // Without sys the answer carries just the node id as system data; with it, the remaining
        // fields come from a separate lookup.
        if (sys) {
            system_section_t info;
            rc = XmlSysInfo(node.table_id, node.system_section.node_id, info);
            if (rc != 0) return rc;
            full_system_section(info, answer.system_section);
        }
        out.push_back(std::move(answer));
    }
    return 0;
}
