// The XML node read handlers: nodes of a stored result, nodes by id, the
// relatives of a pivot node and a whole subtree, with the node's level or
// type written into an attribute of its XML text on request, and the XML
// highlighting when a result set is named.
#include <string>
#include <vector>

#include "answer_highlight.h"
#include "handler_common.h"
#include "handlers.h"
#include "share/string_util.h"
#include "varivuz/XRedo.h"

namespace {

// Writes the node's SYS.LEVEL or SYS.TYPE into the first element's
// attribute of its "DOCUMENT" text; with keep_links false the node's tree
// links are answered as 0.
void ChangeValue(std::vector<CXML_node_t>& nodes, const std::string& element, const std::string& attribute,
                 const std::string& system_section, bool keep_links) {
    if (element.empty() || attribute.empty() || system_section.empty()) return;
    for (CXML_node_t& n : nodes) {
        Csection_t* doc = nullptr;
        for (Csection_t& s : n.sections)
            if (s.section_name == "DOCUMENT") {
                doc = &s;
                break;
            }
        if (!doc) continue;
        CXML_system_section_t& sys = n.system_section;
        const std::string value = system_section == "SYS.LEVEL"  ? std::to_string(sys.level)
                                  : system_section == "SYS.TYPE" ? sys.type
                                                                 : std::string();
        if (!value.empty()) StringUtil::ReplaceValue(doc->section_value, element, attribute, value);
        if (!keep_links) {
            sys.level = 0;
            sys.parent_node_id = sys.left_node_id = sys.right_node_id = sys.firstchild_node_id = 0;
            sys.order = 0;
        }
    }
}

void change_values(const Cparameter_t& request, Cparameter_t& answer, bool keep_links) {
    ChangeValue(answer.nodes, request.element_name, request.attribute_name, request.system_section_name, keep_links);
}

// The XML highlighting of the answer, with the terms of the request's set.
int highlight_set_nodes(const Cparameter_t& request, Cparameter_t& answer) {
    if (request.set_id == 0) return 0;
    Cparameter_t info;
    if (int rc = read_set_terms_for(request, info); rc != 0) return answer_error(answer, rc);
    processXMLHighlight(request, answer, info);
    return 0;
}

// The answer of a node list read with code rc: the request's set id, then
// the error, or the nodes' attribute values and their highlighting.
int answer_nodes(const Cparameter_t& request, Cparameter_t& answer, int rc) {
    answer.set_id = request.set_id;
    if (rc != 0) return answer_error(answer, rc);
    change_values(request, answer, request.flag);
    return highlight_set_nodes(request, answer);
}

}  // namespace

int DO_XmlNodesFromResult(const Cparameter_t& request, Cparameter_t& answer) {
    XRedo engine;
    return answer_nodes(request, answer,
                        engine.XmlNodeList(request.set_id, request.start_position, request.counter,
                                           request.section_namelist, true, answer.nodes));
}

int DO_XmlNodesWithIDs(const Cparameter_t& request, Cparameter_t& answer) {
    XRedo engine;
    return answer_nodes(request, answer,
                        engine.XmlNodeList(request.nodes, request.section_namelist, true, answer.nodes));
}

int DO_XmlNodesInfo(const Cparameter_t& request, Cparameter_t& answer) {
    XRedo engine;
    const CXML_node_t& pivot = request.pivot_node;
    if (int rc = engine.XmlNodeInfo(request.direction, pivot.table_id, pivot.system_section.node_id, request.counter,
                                    answer.nodes);
        rc != 0)
        return answer_error(answer, rc);
    if (!request.section_namelist.empty()) {
        std::vector<CXML_node_t> bare;
        bare.swap(answer.nodes);
        if (int rc = engine.XmlNodeList(bare, request.section_namelist, true, answer.nodes); rc != 0)
            return answer_error(answer, rc);
        change_values(request, answer, request.flag);
    }
    return highlight_set_nodes(request, answer);
}

// A failure is answered, yet the handler goes on and returns 0.
int DO_XmlTree(const Cparameter_t& request, Cparameter_t& answer) {
    XRedo engine;
    const CXML_node_t& pivot = request.pivot_node;
    const int rc = engine.XmlGetTree(pivot.table_id, pivot.system_section.node_id, answer.nodes);
    answer.set_id = request.set_id;
    if (rc != 0) answer_error(answer, rc);
    change_values(request, answer, true);
    return 0;
}
