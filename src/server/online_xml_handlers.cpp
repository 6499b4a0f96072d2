// The online XML node handlers: append of a fragment, update, delete of a
// subtree, move and the reproduction of a node's XML text, each through the
// worker's data manager with the table of the first request node open for
// the length of the call.
#include <string>
#include <vector>

#include "dm/data_manager.h"
#include "handler_common.h"
#include "handlers.h"
#include "server_state.h"

namespace {

// The placement a request's direction names; -2904 for 1 and for values
// above 4, which name none.
int position_of(int direction, position_t& position) {
    switch (direction) {
        case 0: position = pNONE; return 0;
        case 2: position = pLEFT; return 0;
        case 3: position = pRIGHT; return 0;
        case 4: position = pDOWN; return 0;
        default: return -2904;
    }
}

CXML_node_t id_node(short table_id, q_rec_t node_id) {
    CXML_node_t n;
    n.table_id = table_id;
    n.system_section.node_id = node_id;
    return n;
}

// The opening of every handler: the first node's table, opened online.
int open_first_node_table(const Cparameter_t& request, Cparameter_t& answer) {
    if (request.nodes.empty()) return answer_error(answer, -5501);
    std::string table;
    if (table_name_of(request.nodes.front().table_id, table) != 0) return answer_error(answer, -5502);
    if (int rc = dm->OpenTable(table, true); rc != 0) return answer_error(answer, rc);
    return 0;
}

// Runs one data-manager operation on the open table: a failure is answered
// with its detail and the table closed; on success the answer node is added
// and the table closed (a failed close answered with its code).
template <typename Work>
int node_operation(const Cparameter_t& request, Cparameter_t& answer, Work work) {
    if (int rc = open_first_node_table(request, answer); rc != 0) return rc;
    dm->m_errmsg.clear();
    CXML_node_t out = id_node(request.nodes.front().table_id, request.nodes.front().system_section.node_id);
    if (int rc = work(out); rc != 0) {
        answer_error(answer, rc, dm->m_errmsg);
        dm->CloseTable();
        return rc;
    }
    answer.nodes.push_back(std::move(out));
    if (int rc = dm->CloseTable(); rc != 0) return answer_error(answer, rc);
    return 0;
}

// A fragment placed as a tree of its own joins the trees it merges with.
int merge_new_tree(q_rec_t top) {
    std::vector<q_rec_t> roots;
    if (int rc = dm->BulkMergeGetRoots(roots); rc != 0) return rc;
    bool merged = false;
    return dm->BulkMergeTree(roots, top, merged);
}

}  // namespace

int DO_OnlineAppendXMLNode(const Cparameter_t& request, Cparameter_t& answer) {
    position_t position = pNONE;
    if (int rc = position_of(request.direction, position); rc != 0) return answer_error(answer, rc);
    const q_rec_t pivot = request.pivot_node.system_section.node_id;
    return node_operation(request, answer, [&](CXML_node_t& out) {
        std::vector<CXML_node_t> nodes = request.nodes;
        q_rec_t top = 0;
        if (int rc = dm->OnlineAppendXMLDocument(nodes, pivot, position, top); rc != 0) return rc;
        out.system_section.node_id = top;
        if (pivot == 0 || position == pNONE) {
            if (int rc = merge_new_tree(top); rc != 0) {
                dm->m_errmsg.clear();  // answered with the table text alone
                return rc;
            }
        }
        return 0;
    });
}

int DO_OnlineUpdateXMLNode(const Cparameter_t& request, Cparameter_t& answer) {
    return node_operation(request, answer, [&](CXML_node_t& out) {
        say("Server-nodeid:" + std::to_string(out.system_section.node_id));
        return dm->OnlineUpdateXMLDocument(out.system_section.node_id, to_document(request.nodes.front().sections));
    });
}

int DO_OnlineDeleteXMLNode(const Cparameter_t& request, Cparameter_t& answer) {
    if (int rc = open_first_node_table(request, answer); rc != 0) return rc;
    dm->m_errmsg.clear();
    int deleted = 0;
    const int rc = dm->OnlineDeleteXMLDocument(request.nodes.front().system_section.node_id, deleted);
    if (rc != 0) answer_error(answer, rc, dm->m_errmsg);
    const int closed = dm->CloseTable();
    if (closed != 0) answer_error(answer, closed);
    answer.total_df = static_cast<uint32_t>(deleted);
    return rc != 0 ? rc : closed;
}

int DO_OnlineMoveXMLNode(const Cparameter_t& request, Cparameter_t& answer) {
    position_t position = pNONE;
    if (int rc = position_of(request.direction, position); rc != 0) return answer_error(answer, rc);
    const q_rec_t pivot = request.pivot_node.system_section.node_id;
    if (!request.nodes.empty()) {
        say("tableid = " + std::to_string(request.nodes.front().table_id));
        say("nodeid = " + std::to_string(request.nodes.front().system_section.node_id));
        say("pivotid = " + std::to_string(pivot));
    }
    return node_operation(request, answer, [&](CXML_node_t& out) {
        return dm->OnlineMoveXMLDocument(out.system_section.node_id, pivot, position);
    });
}

int DO_OnlineReproduceXMLNode(const Cparameter_t& request, Cparameter_t& answer) {
    if (!request.nodes.empty()) say("tableid = " + std::to_string(request.nodes.front().table_id));
    return node_operation(request, answer, [&](CXML_node_t& out) {
        std::string text;
        const int rc = dm->OnlineReproduceXMLDocument(out.system_section.node_id, request.method, request.element_name,
                                                      request.attribute_name, request.system_section_name, text);
        if (rc != 0) return rc;
        Csection_t s;
        s.section_name = "DOCUMENT";
        s.section_value = std::move(text);
        out.sections.push_back(std::move(s));
        return 0;
    });
}
