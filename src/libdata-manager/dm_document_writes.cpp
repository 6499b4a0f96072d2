// Online document append, update, delete and primary-key lookup on the open
// table, each in one storage-manager transaction when transactions are on.

#include "dm/check_doc.h"
#include "dm/data_manager.h"
#include "share/diagnostics.h"
#include "share/iconv_str.h"

namespace {

constexpr int kNoTable = -5124;
constexpr int kBeginXct = -5133;
constexpr int kCommitXct = -5134;

// Only the message text goes through UECONVCODE; the lookups in this file are given the key
// unconverted.
std::string quoted_key(const std::string& key) { return "primary key[" + UECONVCODE(key) + "]"; }

}  // namespace

// Fills doc in place from the schema's defaults. A default is used where the section is missing or
// has secLen 0, and a section with a length keeps its value. With defaults A=x and B=y, a doc
// holding A=1 becomes A=1, B=y. Sections without a default are left alone, so they may still be
// absent afterwards.
int DataManager::AdoptDefaultValueToSections(const Q_TABLE_SCHEMA& schema, std::vector<section_t>& doc) {
    for (const Basic_Section& bs : schema.BS) {
        const std::string def = bs.defValue;
        if (def.empty()) continue;
        bool found = false;
        for (section_t& s : doc) {
            if (s.secName != bs.secName) continue;
            if (s.secLen == 0) {
                s.secVal = def;
                s.secLen = static_cast<std::int32_t>(def.size());
            }
            found = true;
            // Only the first section of that name is looked at; a later duplicate keeps whatever
            // it holds.
            break;
        }
        if (!found) doc.emplace_back(bs.secName, def);
    }
    return 0;
}

// Merges secs into sections by name: a match is replaced whole, and an unknown name goes to the
// end. Names absent from secs keep their stored values, which is what makes an update partial.
// Merging A=2, B=3, B=4 into A=1 gives A=2, B=4, because the second B finds the one just added and
// the last value wins.
int DataManager::OverwriteSections(std::vector<section_t>& sections, const std::vector<section_t>& secs) {
    for (const section_t& n : secs) {
        bool found = false;
        for (section_t& s : sections)
            if (s.secName == n.secName) {
                // There is no break here, so every section carrying this name gets the new value.
                s = n;
                found = true;
            }
        if (!found) sections.push_back(n);
    }
    return 0;
}

// Used for XML node updates. Sections whose names start with "SYS." are dropped before the merge,
// so the stored ones survive, except that SYS.MERGE and SYS.DATE may be written. A name shorter
// than four characters simply compares unequal and is kept.
int DataManager::OverwriteSectionsWithoutSystemSection(std::vector<section_t>& sections,
                                                       const std::vector<section_t>& secs) {
    std::vector<section_t> kept;
    for (const section_t& n : secs)
        if (n.secName.compare(0, 4, "SYS.") != 0 || n.secName == "SYS.MERGE" || n.secName == "SYS.DATE")
            kept.push_back(n);
    return OverwriteSections(sections, kept);
}

// Matches whole names, case included. SYS.DATE counts as protected here although the XML node
// merge lets it through, so the two filters are not interchangeable.
bool DataManager::isProtectedNodeSection(const std::string& name) {
    static const char* const names[] = {"SYS.RECID",    "SYS.TYPE", "SYS.LEVEL",      "SYS.PARENT",
                                        "SYS.PREVIOUS", "SYS.NEXT", "SYS.FIRSTCHILD", "SYS.ORDER",
                                        "SYS.HEADER",   "SYS.TAIL", "SYS.DATE"};
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

// Rebuilds the key under which an existing document was entered: from its key sections if the
// schema has any, otherwise from its id. It does not test for an empty or duplicate key, which is
// the work of newPrimaryKey when a document is added.
int DataManager::makeKey(const std::vector<section_t>& doc, q_rec_t docid, std::string& key) {
    key.clear();
    if (!m_table_schema.PK.empty()) return rm->genPKey(m_table_schema, doc, key) != 0 ? -5401 : 0;
    return rm->sysGenPKey(docid, key) != 0 ? -5401 : 0;
}

// Without transactions a failed append takes back what it stored, last step
// first, so that no document is left without its key or its postings.
void DataManager::undoAppend(q_rec_t did, bool doc_stored, const std::string& key, bool key_stored,
                             std::vector<stored_section_t>& stored) {
    // Postings are removed under the same section names and terms that were recorded while
    // indexing. An index whose handle cannot be had is passed over, so the key and the document
    // are still taken back.
    for (auto it = stored.rbegin(); it != stored.rend(); ++it) {
        Q_IDXHandler h;
        if (getIndexDB(it->secname, h) == 0) rm->DeleteIndex(nullptr, h, it->terms);
    }
    stored.clear();
    if (key_stored) rm->DeletePKey(nullptr, m_table_handler, key);
    if (doc_stored) rm->DeleteDocument(nullptr, m_table_handler, m_table_schema, did);
}

// "|" joins the key sections' values in the key text, so a value holding
// it could give the key of another combination of values.
int DataManager::separableKeyValues(const std::vector<section_t>& doc) {
    // For two key sections, the values "a|b" and "c" join to "a|b|c", and so do "a" and "b|c".
    // Such a document is refused before its key is generated, and the message names the section at
    // fault.
    std::string section;
    if (rm->pkeyValuesSeparable(m_table_schema, doc, &section)) return 0;
    m_errmsg = "primary key section " + section + " holds \"|\"";
    return -5401;
}

// Produces the key of a document about to be added and makes sure that it is free. With no key
// sections it returns 0 and an empty key, since the system key needs a document id that does not
// exist yet; the append fills it in later.
int DataManager::newPrimaryKey(DB_TXN* txn, const std::vector<section_t>& doc, std::string& key) {
    key.clear();
    if (m_table_schema.PK.empty()) return 0;
    if (int rc = separableKeyValues(doc)) return rc;
    if (rm->genPKey(m_table_schema, doc, key) != 0) return -5401;
    if (key.empty()) return -5406;
    bool exists = false;
    // A failed lookup (-5402) is kept apart from a key already in use (-5403), so that an error
    // while reading is not taken for a free key.
    if (rm->FindPKey(txn, m_table_handler, key, exists) != 0) {
        m_errmsg = quoted_key(key);
        return -5402;
    }
    if (exists) {
        m_errmsg = quoted_key(key);
        return -5403;
    }
    return 0;
}

// Gives the key of a document being updated and refuses any change to it. Both versions are turned
// into key text and compared; a difference returns -5411. The update therefore never has to move a
// key entry, and can use this key to find the existing one.
int DataManager::updatedPrimaryKey(const std::vector<section_t>& stored, const std::vector<section_t>& newdoc,
                                   q_rec_t docid, std::string& key) {
    key.clear();
    if (m_table_schema.PK.empty()) {
        if (rm->sysGenPKey(docid, key) == 0) return 0;
        m_errmsg = "document id - " + std::to_string(docid);
        return -5401;
    }
    if (int rc = separableKeyValues(newdoc)) return rc;
    std::string old_key;
    if (rm->genPKey(m_table_schema, stored, old_key) != 0) return -5401;
    if (rm->genPKey(m_table_schema, newdoc, key) != 0) return -5401;
    if (key.empty()) return -5406;
    return old_key != key ? -5411 : 0;
}

int DataManager::prepareAppend(DB_TXN* txn, const std::vector<section_t>& doc, std::vector<section_t>& defaulted,
                               std::string& key) {
    // The key comes from this copy, so a key section the caller left out takes part with its
    // default value. The same copy is what the append stores.
    defaulted = doc;
    AdoptDefaultValueToSections(m_table_schema, defaulted);
    CheckDoc checker(m_table_schema);
    int rc = checker.Check(doc);
    if (rc != 0) {
        m_errmsg = checker.m_errmsg;
        return rc;
    }
    return newPrimaryKey(txn, defaulted, key);
}

int DataManager::OnlineAppendDocument(const std::vector<section_t>& doc, q_rec_t& docid) {
    return OnlineAppendDocument(nullptr, doc, docid);
}

int DataManager::OnlineAppendDocument(DB_TXN* global_tid, const std::vector<section_t>& doc, q_rec_t& docid) {
    m_errmsg.clear();
    if (int rc = needTable()) return rc;
    std::vector<section_t> defaulted;
    std::string key;
    // Done before the append's own transaction begins, so a rejected document can return at once
    // with nothing to abort or undo.
    int rc = prepareAppend(global_tid, doc, defaulted, key);
    if (rc != 0) return rc;
    const bool has_pk = !m_table_schema.PK.empty();

    DB_TXN* tid = nullptr;
    if (m_use_xct && rm->BeginXct(global_tid, &tid) != 0) return kBeginXct;

    std::vector<stored_section_t> stored;
    q_rec_t did = 0;
    bool key_stored = false;
    // Rolls back according to how the append is running: with a transaction the abort covers
    // everything, without one undoAppend reverses the steps by hand. The captures are by
    // reference, so it sees did, key_stored and stored as they are at the moment of failure.
    auto fail = [&](int code) {
        if (tid != nullptr)
            abortXct(tid);
        else
            undoAppend(did, true, key, key_stored, stored);
        return code;
    };

    // A failure here does not go through fail, because that would tell undoAppend that a document
    // had been stored.
    if (rm->InsertDocument(tid, m_table_handler, m_table_schema, defaulted, did) != 0) {
        m_errmsg = "document id - " + std::to_string(did);
        abortXct(tid);
        return -5200;
    }
    // docid is set before the key and index steps, so it can hold an id even when the append goes
    // on to fail; callers have to go by the return code.
    docid = did;
    DiagnoseLine(DiagStream::Out, "did : " + std::to_string(did) + "... inserted .. ");

    // The system key is built from the document id, which is known only after the insert.
    if (!has_pk && rm->sysGenPKey(did, key) != 0) {
        m_errmsg = "document id - " + std::to_string(did);
        return fail(-5401);
    }
    // The entry starts with false for its indexed state, and setPrimaryKeyToIndexed changes that
    // only after the postings are in. Updates and deletes rely on this flag to know whether there
    // are terms to maintain.
    if (rm->InsertPKey(tid, m_table_handler, key, pkentity_t(did, false)) != 0) return fail(-5404);
    key_stored = true;

    // Indexing works from the document as read back, the same form that a later update or delete
    // reads as its old copy when it works out which terms to change or remove.
    std::vector<section_t> stored_doc;
    if (int r = readStored(tid, did, stored_doc)) return fail(r);
    // The record of postings is asked for only without a transaction, since only undoAppend uses
    // it.
    rc = insertDocumentIndex(tid, stored_doc, did, tid == nullptr ? &stored : nullptr);
    if (rc != 0) {
        m_errmsg = "document id - " + std::to_string(did);
        return fail(rc);
    }
    rc = setPrimaryKeyToIndexed(tid, key);
    if (rc != 0) {
        m_errmsg = "primary key - " + key;
        return fail(rc);
    }
    if (tid != nullptr && rm->CommitXct(tid) != 0) return kCommitXct;
    return 0;
}

// Has to come first in each public operation, since the steps after it use the open table's
// handler and schema.
int DataManager::needTable() {
    if (m_table_open) return 0;
    m_errmsg = "table was not opend";
    return kNoTable;
}

int DataManager::readStored(DB_TXN* tid, q_rec_t did, std::vector<section_t>& doc) {
    doc.clear();
    if (rm->ReadDocument(tid, m_table_handler, m_table_schema, did, doc) == 0) return 0;
    m_errmsg = "document id - " + std::to_string(did);
    return -5201;
}

int DataManager::OnlineUpdateDocument(const q_rec_t& docid, const std::vector<section_t>& doc) {
    m_errmsg.clear();
    return updateStored(docid, doc, false);
}

// Merges doc into the stored document, checks the result, and writes it with its index terms under
// one transaction when m_use_xct is on. xml_node selects both the merge rule and the storage call.
// The order matters: the old copy must be read before the write, because the index update needs
// both versions.
int DataManager::updateStored(const q_rec_t& docid, const std::vector<section_t>& doc, bool xml_node) {
    int rc = needTable();
    if (rc != 0) return rc;
    // The stored document and its key are read inside the write's own
    // transaction: read before it, another writer could delete or change the
    // document in between, and the index would be updated from a stale copy.
    DB_TXN* tid = nullptr;
    if (m_use_xct && rm->BeginXct(nullptr, &tid) != 0) return kBeginXct;
    auto fail = [&](int code) {
        abortXct(tid);
        return code;
    };
    std::vector<section_t> stored;
    if ((rc = readStored(tid, docid, stored)) != 0) return fail(rc);
    std::vector<section_t> newdoc = stored;
    if (xml_node) {
        OverwriteSectionsWithoutSystemSection(newdoc, doc);
    } else {
        // A node's place in the tree is the tree store's alone: a plain
        // update of an XML table never writes its link and shape sections.
        std::vector<section_t> update;
        for (const section_t& s : doc)
            if (!m_table_handler.Type || !isProtectedNodeSection(s.secName)) update.push_back(s);
        // Runs after the filter, so what it puts into the list cannot be dropped as a protected
        // section.
        rm->set_update_time(update);
        OverwriteSections(newdoc, update);
    }

    // The merged document is checked rather than the caller's sections, so a partial update need
    // not repeat sections that are already stored.
    CheckDoc checker(m_table_schema);
    rc = checker.Check(newdoc);
    if (rc != 0) {
        m_errmsg = checker.m_errmsg;
        return fail(rc);
    }
    std::string key;
    if ((rc = updatedPrimaryKey(stored, newdoc, docid, key)) != 0) return fail(rc);
    pkentity_t entity;
    // The key must lead back to this very document before anything is written. The entry also
    // supplies the indexed flag that decides the index step below.
    if (rm->getPKEntity(tid, m_table_handler, key, entity) != 0 || entity.DID != docid) return fail(-5408);

    rc = xml_node ? rm->UpdateXmlDocument(tid, m_table_handler, m_table_schema, newdoc, docid)
                  : rm->UpdateDocument(tid, m_table_handler, m_table_schema, newdoc, docid);
    if (rc != 0) {
        m_errmsg = "document id - " + std::to_string(docid);
        abortXct(tid);
        return -5204;
    }
    // Read back so that the old and new versions handed to the index step both come from storage.
    if ((rc = readStored(tid, docid, newdoc)) != 0) {
        abortXct(tid);
        return rc;
    }
    // A document whose terms are not in the indexes yet (bulk-loaded) is
    // indexed whole; an indexed one only in its changed sections.
    if (entity.indexed) {
        rc = updateDocumentIndex(tid, stored, newdoc, docid);
    } else {
        rc = insertDocumentIndex(tid, newdoc, docid);
        // The flag is set only after the terms went in; set earlier, it would make the next update
        // treat an unindexed document as indexed.
        if (rc == 0 && (rc = setPrimaryKeyToIndexed(tid, key)) != 0) m_errmsg = "primary key - " + key;
    }
    if (rc != 0) {
        abortXct(tid);
        return rc;
    }
    if (tid != nullptr && rm->CommitXct(tid) != 0) return kCommitXct;
    return 0;
}

// Removes the document, its key entry and, if it was indexed, its postings. The sections are read
// first because both the key and the terms to delete are derived from them, and they can no longer
// be read once the document is gone.
int DataManager::OnlineDeleteDocument(const q_rec_t& docid) {
    m_errmsg.clear();
    if (int rc = needTable()) return rc;
    // Read inside the transaction, as an update does.
    DB_TXN* tid = nullptr;
    if (m_use_xct && rm->BeginXct(nullptr, &tid) != 0) return kBeginXct;
    auto fail = [&](int code) {
        abortXct(tid);
        return code;
    };
    std::vector<section_t> stored;
    if (int rc = readStored(tid, docid, stored)) return fail(rc);
    std::string key;
    if (makeKey(stored, docid, key) != 0) return fail(-5401);
    pkentity_t entity;
    // The key of another document is never deleted in this one's place.
    if (rm->getPKEntity(tid, m_table_handler, key, entity) != 0 || entity.DID != docid) return fail(-5408);

    if (rm->DeleteDocument(tid, m_table_handler, m_table_schema, docid) != 0) {
        m_errmsg = "document id[" + std::to_string(docid) + "]";
        abortXct(tid);
        return -5203;
    }
    if (rm->DeletePKey(tid, m_table_handler, key) != 0) {
        m_errmsg = quoted_key(key);
        abortXct(tid);
        DiagnoseLine(DiagStream::Out, "m_errmsg:" + m_errmsg);
        return -5405;
    }
    // A document not yet marked as indexed has no postings to take out, so the index step is
    // skipped.
    if (entity.indexed) {
        int rc = deleteDocumentIndex(tid, stored, docid);
        if (rc != 0) {
            abortXct(tid);
            return rc;
        }
    }
    if (tid != nullptr && rm->CommitXct(tid) != 0) return kCommitXct;
    return 0;
}

// Finds a document by the values of its key sections in the open table; the first argument is
// ignored. No match returns -5409, while failed reads return -5402 or -5408. tableid and docid are
// written only on success. A table without key sections cannot be searched this way and gives
// -5407.
int DataManager::OnlineGetDocumentIdTable(const std::string&, const std::vector<section_t>& doc, short& tableid,
                                          q_rec_t& docid) {
    m_errmsg.clear();
    if (int rc = needTable()) return rc;
    if (m_table_schema.PK.empty()) return -5407;
    std::string key;
    if (rm->genPKey(m_table_schema, doc, key) != 0) return -5401;
    if (key.empty()) return -5406;
    bool exists = false;
    if (rm->FindPKey(nullptr, m_table_handler, key, exists) != 0) {
        m_errmsg = quoted_key(key);
        return -5402;
    }
    if (!exists) {
        m_errmsg = quoted_key(key);
        return -5409;
    }
    pkentity_t entity;
    if (rm->getPKEntity(nullptr, m_table_handler, key, entity) != 0) {
        m_errmsg = quoted_key(key);
        return -5408;
    }
    // Different values can give one key text: the document found answers
    // only when its key sections hold the values asked for.
    bool holds = false;
    if (rm->HoldsPKeyValues(nullptr, m_table_handler, m_table_schema, entity.DID, doc, holds) != 0) {
        m_errmsg = quoted_key(key);
        return -5408;
    }
    // A document that merely shares the key text is reported just like a missing key.
    if (!holds) {
        m_errmsg = quoted_key(key);
        return -5409;
    }
    tableid = m_table_handler.ID;
    docid = entity.DID;
    return 0;
}
