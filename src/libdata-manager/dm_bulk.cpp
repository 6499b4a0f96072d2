// Bulk document insert (stored and keyed, not indexed) and the folding of a
// newly loaded tree into the stored tree it continues.

#include "share/diagnostics.h"
#include "dm/data_manager.h"
#include "share/iconv_str.h"

namespace {

// Loads documents in bulk, storing each one with its primary key but no postings, and then folds a
// newly loaded tree into the stored one. A load runs from BeginBulkLoad through the inserts to
// EndBulkLoad, and a refused insert pauses it. Each insert or merge has its own transaction when
// m_use_xct is set; otherwise tid stays null and the steps run without one. m_errmsg is cleared at
// the start of each insert or merge and names the document or key at which some of the failures
// happened.
constexpr int kBeginXct = -5133;
constexpr int kCommitXct = -5134;

}  // namespace

int DataManager::BeginBulkLoad() {
    if (int rc = needTable()) return rc;
    return rm->BeginBulkLoad(m_table_handler);
}

void DataManager::PauseBulkLoad() {
    // Without an open store there is nothing to pause, so the call does nothing.
    if (rm != nullptr) rm->PauseBulkLoad();
}

void DataManager::EndBulkLoad(bool finished) {
    if (rm != nullptr) rm->EndBulkLoad(finished);
}

int DataManager::BulkInsertDocument(const std::vector<section_t>& doc, q_rec_t& docid) {
    const int rc = bulkInsertDocument(doc, docid);
    // A refused document gives the stores back to other writers while the
    // loader reports it (and perhaps waits for the operator).
    if (rc != 0 && rm != nullptr) rm->PauseBulkLoad();
    return rc;
}

int DataManager::bulkInsertDocument(const std::vector<section_t>& doc, q_rec_t& docid) {
    m_errmsg.clear();
    if (int rc = needTable()) return rc;
    std::string key;
    const bool has_pk = !m_table_schema.PK.empty();
    // Comes before the transaction and the insert, so a document refused here leaves nothing to
    // undo.
    int rc = newPrimaryKey(nullptr, doc, key);
    if (rc != 0) return rc;
    DB_TXN* tid = nullptr;
    if (m_use_xct && rm->BeginXct(nullptr, &tid) != 0) return kBeginXct;
    q_rec_t did = 0;
    // Type selects the XML form of storage; other tables take the plain insert.
    if (m_table_handler.Type) {
        if (rm->BulkXmlDocument(tid, m_table_handler, m_table_schema, doc, did) != 0) {
            m_errmsg = "xml document id - " + std::to_string(did);
            abortXct(tid);
            return -5200;
        }
    } else if (rm->InsertDocument(tid, m_table_handler, m_table_schema, doc, did) != 0) {
        m_errmsg = "document id - " + std::to_string(did);
        abortXct(tid);
        return -5200;
    }
    // Set before the key is stored, so a caller may receive an id along with an error and must
    // look at the return code first.
    docid = did;
    // Without transactions a document that cannot get its key is taken back.
    auto fail = [&](int code) {
        if (tid != nullptr)
            abortXct(tid);
        else if (!m_table_handler.Type)
            rm->DeleteDocument(nullptr, m_table_handler, m_table_schema, did);
        return code;
    };
    // A table without primary key sections gets its key from the document id, which exists only
    // after the insert.
    if (!has_pk && rm->sysGenPKey(did, key) != 0) {
        m_errmsg = "document id - " + std::to_string(did);
        return fail(-5401);
    }
    // The false marks the document as not yet indexed, which is how BulkIndexTable later picks it
    // out.
    if (rm->InsertPKey(tid, m_table_handler, key, pkentity_t(did, false)) != 0) {
        m_errmsg = "primary key - " + key;
        return fail(-5404);
    }
    if (tid != nullptr && rm->CommitXct(tid) != 0) return kCommitXct;
    return 0;
}

int DataManager::BulkMergeGetRoots(std::vector<q_rec_t>& roots) {
    m_errmsg.clear();
    roots.clear();
    // A table that is not open or holds no trees has no roots: the list is empty and the call
    // succeeds.
    if (!m_table_open || !m_table_handler.Type) return 0;
    DB_TXN* tid = nullptr;
    if (m_use_xct && rm->BeginXct(nullptr, &tid) != 0) return kBeginXct;
    int rc = rm->getRoot(tid, m_table_handler, roots);
    if (rc != 0) {
        DiagnoseLine(DiagStream::Out, rm->err_msg(rc));
        abortXct(tid);
        return -5222;
    }
    if (tid != nullptr && rm->CommitXct(tid) != 0) return kCommitXct;
    return 0;
}

// The rows folded away lose their postings and keys in the merge's own
// transaction, so no posting is left pointing at a deleted row.
int DataManager::BulkMergeTree(const std::vector<q_rec_t>& root_docids, const q_rec_t& docid, bool& merge_occurred) {
    m_errmsg.clear();
    merge_occurred = false;
    if (!m_table_open || !m_table_handler.Type) return 0;
    DB_TXN* tid = nullptr;
    if (m_use_xct && rm->BeginXct(nullptr, &tid) != 0) return kBeginXct;
    std::vector<std::string> keys;
    std::vector<merged_row_t> rows;
    // Fills keys with the primary keys to remove and rows with the folded rows, whose sections are
    // still needed below to rebuild their keys and find their postings.
    if (rm->MergeTree(tid, m_table_handler, m_table_schema, root_docids, docid, 1000, keys, rows) != 0) {
        abortXct(tid);
        return -5221;
    }
    for (const merged_row_t& row : rows) {
        std::string key;
        pkentity_t entity;
        if (makeKey(row.sections, row.id, key) != 0) {
            abortXct(tid);
            return -5401;
        }
        // Postings are removed only for a row whose key still leads to this same id and is marked
        // indexed; rows fresh from the bulk load are not marked and are skipped. The lookup needs
        // the key entries, so the keys are deleted only after this loop.
        if (rm->getPKEntity(tid, m_table_handler, key, entity) != 0 || entity.DID != row.id || !entity.indexed)
            continue;
        int rc = deleteDocumentIndex(tid, row.sections, row.id);
        if (rc != 0) {
            m_errmsg = "document id - " + std::to_string(row.id);
            abortXct(tid);
            return rc;
        }
    }
    for (const std::string& key : keys) {
        // A failure here aborts the transaction, which also brings back the postings removed above
        // when transactions are in use.
        int rc = rm->DeletePKey(tid, m_table_handler, key);
        if (rc != 0) {
            DiagnoseLine(DiagStream::Out, rm->xerr_msg(rc));
            m_errmsg = "primary key[" + UECONVCODE(key) + "]";
            abortXct(tid);
            return -5405;
        }
    }
    // No removed key means nothing was folded. The flag is set before the commit, so it counts
    // only when the function returns 0.
    merge_occurred = !keys.empty();
    if (tid != nullptr && rm->CommitXct(tid) != 0) return kCommitXct;
    return 0;
}
