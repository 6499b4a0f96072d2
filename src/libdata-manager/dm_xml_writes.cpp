// Online XML-node writes on the open XML table: batch append at a pivot,
// content update, subtree delete, move and reproduction. The tree store
// keeps the links; this file adds the document check, the primary keys,
// the section indexes and the transactions.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "dm/data_manager.h"
#include "dm_test_seam.h"
#include "share/Conversion.h"
#include "share/diagnostics.h"
#include "share/iconv_str.h"

int dm_test_seam::fail_xml_batch_node = 0;

namespace {

constexpr int kBeginXct = -5133;
constexpr int kCommitXct = -5134;
constexpr int kInsertError = -5200;

const char* const kLinkSections[] = {"SYS.RECID", "SYS.PARENT", "SYS.PREVIOUS", "SYS.NEXT", "SYS.FIRSTCHILD"};

std::vector<section_t> node_document(const CXML_node_t& node) {
    std::vector<section_t> doc;
    doc.reserve(node.sections.size());
    for (const Csection_t& s : node.sections) doc.emplace_back(s.section_name, s.section_value);
    return doc;
}

bool is_decimal(const std::string& v) {
    if (v.empty() || v.size() > 9) return false;
    for (char c : v)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

void UpdateNodeId(std::vector<CXML_node_t>& nodes, int idsize, q_rec_t sequence) {
    for (std::size_t i = 1; i < nodes.size(); ++i)
        for (Csection_t& s : nodes[i].sections) {
            bool link = false;
            for (const char* n : kLinkSections) link = link || s.section_name == n;
            if (!link || s.section_value == "0") continue;
            const long long v = Conversion::StrToLong(s.section_value);
            s.section_value = std::to_string((v + static_cast<long long>(sequence) - 1) * idsize);
        }
}

int DataManager::OnlineAppendXMLDocument(std::vector<CXML_node_t>& nodes, const q_rec_t& pivotid,
                                         const position_t& position, q_rec_t& docid) {
    m_errmsg.clear();
    if (int rc = needTable()) return rc;
    if (nodes.empty()) return -5207;
    const int nodeNum = static_cast<int>(nodes.size()) - 1;
    std::vector<std::vector<section_t>> docs;
    for (const CXML_node_t& n : nodes) docs.push_back(node_document(n));

    // Everything a batch can be refused for is checked before anything is
    // stored, so that a refused batch leaves nothing behind with or without
    // transactions: the relative numbers and links, each node's document and
    // the keys of the further nodes, the top node's level and its document.
    std::set<std::string> keys;
    int rc = checkFurtherNodes(docs, keys);
    if (rc != 0) return rc;
    // The level of the top node must fit its place, for a batch and for a
    // single node alike (a replacing node's links are the tree store's check).
    if (nodeNum > 0 || position != pREPLACE) {
        rc = checkTopLevel(docs[0], pivotid, position);
        if (rc != 0) return rc;
    }
    std::vector<section_t> defaulted;
    std::string key;
    rc = prepareAppend(nullptr, docs[0], defaulted, key);
    if (rc != 0) return rc;
    // A further node with the top node's key would fail only once stored.
    if (!key.empty() && keys.count(key) != 0) {
        m_errmsg = "primary key[" + UECONVCODE(key) + "]";
        return -5403;
    }

    DB_TXN* outer = nullptr;
    DB_TXN* inner = nullptr;
    if (m_use_xct) {
        if (rm->BeginXct(nullptr, &outer) != 0) return kBeginXct;
        if (rm->BeginXct(outer, &inner) != 0) {
            abortXct(outer);
            return kBeginXct;
        }
    }
    auto fail = [&](int code) {
        abortXct(inner);
        abortXct(outer);
        return code;
    };

    q_rec_t did = 0, sequence = 0;
    int idsize = 1;
    if (rm->InsertXmlDocument(inner, m_table_handler, m_table_schema, defaulted, pivotid, position, did, nodeNum,
                              idsize, sequence) != 0) {
        m_errmsg = "f:InsertXmlDocument: document id - " + std::to_string(did) +
                   "\npivotid=" + std::to_string(pivotid) + ",position=" + std::to_string(static_cast<int>(position)) +
                   ",nodeNum=" + std::to_string(nodeNum) + ",sequence=" + std::to_string(sequence);
        return fail(kInsertError);
    }
    docid = did;
    rc = keyAndIndexTopNode(inner, did, key);
    if (rc != 0) return fail(rc);
    if (inner != nullptr && rm->CommitXct(inner) != 0) {
        inner = nullptr;
        return fail(kCommitXct);
    }
    inner = nullptr;

    if (nodeNum > 0) {
        UpdateNodeId(nodes, idsize, sequence);
        rc = appendFurtherNodes(outer, nodes, did);
        if (rc != 0) return fail(rc);
    }
    if (outer != nullptr && rm->CommitXct(outer) != 0) return kCommitXct;
    return 0;
}

int DataManager::checkFurtherNodes(const std::vector<std::vector<section_t>>& docs, std::set<std::string>& keys) {
    if (docs.size() < 2) return 0;
    if (rm->CheckXmlBatch(docs) != 0) {
        m_errmsg = "bad relative node numbers or links in the node list";
        return kInsertError;
    }
    for (std::size_t i = 1; i < docs.size(); ++i) {
        std::vector<section_t> defaulted;
        std::string key;
        int rc = prepareAppend(nullptr, docs[i], defaulted, key);
        if (rc == 0 && !key.empty() && !keys.insert(key).second) {
            m_errmsg = "primary key[" + UECONVCODE(key) + "]";
            rc = -5403;
        }
        if (rc != 0) {
            m_errmsg = "f:OnlineAppendDocument: document id - 0 (node " + std::to_string(i + 1) + ") " + m_errmsg;
            return rc;
        }
    }
    return 0;
}

int DataManager::checkTopLevel(const std::vector<section_t>& top, const q_rec_t& pivotid, const position_t& position) {
    for (const section_t& s : top) {
        if (s.secName != "SYS.LEVEL") continue;
        const std::string topLevel = s.secVal;
        if (topLevel == "1" && (pivotid == 0 || position == pNONE)) continue;
        section_t pivotSec;
        int rc = rm->ReadSection(nullptr, m_table_handler, m_table_schema, pivotid, "SYS.LEVEL", pivotSec);
        if (rc != 0) {
            m_errmsg = "pivot id: " + std::to_string(pivotid) + " does not exist !";
            return rc;
        }
        const std::string& pivotLevel = pivotSec.secVal;
        bool fits = false;
        if (position == pLEFT || position == pRIGHT)
            fits = pivotLevel == topLevel;
        else if (position == pDOWN)
            fits = is_decimal(pivotLevel) && is_decimal(topLevel) &&
                   Conversion::StrToInt(pivotLevel) + 1 == Conversion::StrToInt(topLevel);
        if (!fits) {
            m_errmsg = "PivotLevel=" + pivotLevel + ", TopNodeLevel=" + topLevel;
            return kInsertError;
        }
    }
    return 0;
}

int DataManager::keyAndIndexTopNode(DB_TXN* tid, q_rec_t did, std::string& key) {
    if (m_table_schema.PK.empty() && rm->sysGenPKey(did, key) != 0) {
        m_errmsg = "f:sysGenPKey: document id - " + std::to_string(did);
        return -5401;
    }
    if (rm->InsertPKey(tid, m_table_handler, key, pkentity_t(did, false)) != 0) return -5404;
    std::vector<section_t> stored;
    if (rm->ReadDocument(tid, m_table_handler, m_table_schema, did, stored) != 0) {
        m_errmsg = "f:ReadDocument: document id - " + std::to_string(did);
        return -5201;
    }
    int rc = insertDocumentIndex(tid, stored, did);
    if (rc != 0) {
        m_errmsg = "f:insertDocumentIndex: document id - " + std::to_string(did);
        return rc;
    }
    rc = setPrimaryKeyToIndexed(tid, key);
    if (rc != 0) m_errmsg = "primary key - " + key;
    return rc;
}

int DataManager::appendFurtherNodes(DB_TXN* outer, std::vector<CXML_node_t>& nodes, q_rec_t top) {
    std::vector<q_rec_t> storedIds;
    for (std::size_t i = 1; i < nodes.size(); ++i) {
        q_rec_t id = 0;
        int rc = 0;
        if (static_cast<int>(i) + 1 == dm_test_seam::fail_xml_batch_node) {
            m_errmsg = "forced failure of node " + std::to_string(i + 1);
            rc = kInsertError;
        } else {
            rc = OnlineAppendDocument(outer, node_document(nodes[i]), id);
        }
        if (rc != 0) {
            m_errmsg = "f:OnlineAppendDocument: document id - " + std::to_string(id) + " " + m_errmsg;
            if (outer == nullptr) undoXmlBatch(top, storedIds, id);
            return rc;
        }
        storedIds.push_back(id);
    }
    return 0;
}

// Without transactions a batch that fails after its top node was stored is
// taken back by the subtree delete of the top node. The walk of that delete
// follows "SYS.FIRSTCHILD" and "SYS.NEXT" through stored rows, and the rows
// of the nodes not stored are missing, so those two links of the stored batch
// nodes are first rewritten into one chain of exactly the stored ones; the
// top node's links to the stored tree stay as the insertion made them, and
// the delete's unlink restores its neighbours and the root list. The row
// store never hands out a deleted row id again, while the node-id sequence was
// advanced past the whole batch; it is set back to the last row id used
// (`lastRow`, the failed node's own when it had drawn one), since the next node
// id drawn must be the next row id.
void DataManager::undoXmlBatch(q_rec_t top, const std::vector<q_rec_t>& further, q_rec_t lastRow) {
    const std::string why = m_errmsg;
    bool chained = true;
    auto link = [&](q_rec_t node, const char* section, q_rec_t target) {
        section_t cur;
        const std::string v = std::to_string(target);
        if (rm->ReadSection(nullptr, m_table_handler, m_table_schema, node, section, cur) != 0)
            chained = false;
        else if (cur.secVal != v && rm->updateLink(nullptr, m_table_handler, m_table_schema, node, section, v) != 0)
            chained = false;
    };
    link(top, "SYS.FIRSTCHILD", further.empty() ? 0 : further.front());
    for (std::size_t i = 0; i < further.size(); ++i) {
        link(further[i], "SYS.FIRSTCHILD", 0);
        link(further[i], "SYS.NEXT", i + 1 < further.size() ? further[i + 1] : 0);
    }
    int deleted = 0;
    const q_rec_t lastId = std::max(lastRow, further.empty() ? top : further.back());
    const bool undone =
        chained && OnlineDeleteXMLDocument(top, deleted) == 0 &&
        rm->SetSequence(nullptr, m_table_handler, reru::XML_SEQUENCE, static_cast<std::uint32_t>(lastId)) == 0;
    m_errmsg = why;
    if (!undone) m_errmsg += "\nthe nodes stored before the failure could not all be taken back";
}

int DataManager::OnlineUpdateXMLDocument(const q_rec_t& docid, const std::vector<section_t>& doc) {
    m_errmsg.clear();
    return updateStored(docid, doc, true);
}

int DataManager::OnlineDeleteXMLDocument(const q_rec_t& docid, int& deleteNum) {
    return OnlineDeleteXMLDocument(docid, true, deleteNum);
}

int DataManager::OnlineDeleteXMLDocument(const q_rec_t& docid, bool, int& deleteNum) {
    m_errmsg.clear();
    deleteNum = 0;
    if (int rc = needTable()) return rc;
    std::vector<q_rec_t> ids{docid};
    DB_TXN* outer = nullptr;
    DB_TXN* inner = nullptr;
    if (m_use_xct && rm->BeginXct(nullptr, &outer) != 0) return kBeginXct;
    auto fail = [&](int code) {
        if (m_use_xct) deleteNum = 0;
        abortXct(inner);
        abortXct(outer);
        return code;
    };
    // The list grows while it is walked: the first node's descendants are
    // appended by the tree store.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const q_rec_t id = ids[i];
        DiagnoseLine(DiagStream::Out, "### delete :: " + std::to_string(id));
        if (m_use_xct && rm->BeginXct(outer, &inner) != 0) return fail(kBeginXct);
        std::vector<section_t> node;
        if (int r = readStored(inner, id, node)) return fail(r);
        std::string key;
        if (makeKey(node, id, key) != 0) return fail(-5401);
        pkentity_t entity;
        if (rm->getPKEntity(inner, m_table_handler, key, entity) != 0 || entity.DID != id) return fail(-5408);
        if (rm->DeletePKey(inner, m_table_handler, key) != 0) {
            m_errmsg = "primary key[" + UECONVCODE(key) + "]";
            return fail(-5405);
        }
        if (rm->DeleteXmlDocument(inner, m_table_handler, m_table_schema, id, ids) != 0) {
            m_errmsg = "document id[" + std::to_string(id) + "]";
            return fail(-5203);
        }
        if (entity.indexed) {
            int rc = deleteDocumentIndex(inner, node, id);
            if (rc != 0) return fail(rc);
        }
        ++deleteNum;
        if (inner != nullptr && rm->CommitXct(inner) != 0) {
            inner = nullptr;
            return fail(kCommitXct);
        }
        inner = nullptr;
    }
    if (outer != nullptr && rm->CommitXct(outer) != 0) return kCommitXct;
    return 0;
}

int DataManager::OnlineMoveXMLDocument(const q_rec_t& docid, const q_rec_t& pivotid, const position_t& position) {
    m_errmsg.clear();
    if (int rc = needTable()) return rc;
    DB_TXN* tid = nullptr;
    if (m_use_xct && rm->BeginXct(nullptr, &tid) != 0) return kBeginXct;
    std::vector<section_t> before, after;
    if (int rc = readStored(tid, docid, before)) {
        abortXct(tid);
        return rc;
    }
    if (rm->MoveXmlDocument(tid, m_table_handler, m_table_schema, docid, pivotid, position) != 0) {
        m_errmsg = "document id - " + std::to_string(docid);
        abortXct(tid);
        return -5205;
    }
    if (int rc = readStored(tid, docid, after)) {
        abortXct(tid);
        return rc;
    }
    int rc = updateDocumentIndex(tid, before, after, docid);
    if (rc != 0) {
        abortXct(tid);
        return rc;
    }
    if (tid != nullptr && rm->CommitXct(tid) != 0) return kCommitXct;
    return 0;
}

int DataManager::OnlineReproduceXMLDocument(const q_rec_t& docid, int method, const std::string& element_name,
                                            const std::string& attribute_name, const std::string& system_section_name,
                                            std::string& xmlDoc) {
    m_errmsg.clear();
    if (int rc = needTable()) return rc;
    q_rec_t node = docid;
    if (method == 2) {
        // Climb to the root; a damaged chain of parents ends the walk after
        // the deepest possible tree.
        std::set<q_rec_t> seen;
        while (true) {
            DiagnoseLine(DiagStream::Out, "node id = " + std::to_string(node));
            section_t parent;
            if (!seen.insert(node).second || seen.size() > static_cast<std::size_t>(reru::MAX_NODE_LEVEL) + 1 ||
                rm->ReadSection(nullptr, m_table_handler, m_table_schema, node, "SYS.PARENT", parent) != 0) {
                m_errmsg = "document id - " + std::to_string(node);
                return -5223;
            }
            if (parent.secVal == "0" || parent.secVal.empty()) break;
            node = rm->str2qrec(parent.secVal);
        }
    } else if (method != 1) {
        m_errmsg = "Wrong reproducing type !";
        return -5223;
    }
    xmlDoc.clear();
    if (rm->ReproduceXmlDocument(nullptr, m_table_handler, m_table_schema, node, xmlDoc, element_name, attribute_name,
                                 system_section_name) != 0) {
        m_errmsg = "document id - " + std::to_string(node);
        return -5223;
    }
    return 0;
}
