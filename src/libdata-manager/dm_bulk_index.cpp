// The bulk indexing drivers: the table driver shared by up to three
// processes through the status file, and the re-indexing of chosen sections
// over every stored document; one section pass serves both.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include "dm/data_manager.h"
#include "dm/term_extraction.h"
#include "dm/term_feed.h"
#include "dm_kill_point.h"
#include "dm_stopword_scope.h"
#include "qsm/document_walk.h"
#include "qsm/postsize_t.h"
#include "qsm/qsm_define.h"
#include "share/diagnostics.h"
#include "share/print_count.h"
#include "share/stopwatch.h"

namespace {

constexpr int kNoBuffers = -5314;
constexpr int kCursorGet = -5131;
constexpr int kReadSection = -5202;
constexpr int kSetIndexed = -5400;
constexpr int kStoredTwice = -4206;  // "QSM_INDEX: Cannot build index"
constexpr int kOpenIndex = -5140;
constexpr int kCloseIndex = -5141;
constexpr int kNotSection = -4205;  // "QSM_INDEX: Cannot destroy index"

// Whether the section's store files are there: a section without them
// holds nothing, and is not opened (which would make them).
bool store_present(const DataManager& dm, const std::string& tbl, const std::string& sec) {
    const std::string base = dm.m_volume_dir + "/" + QSM_DATA_DIR + "/." + tbl + "." + sec;
    return ::access((base + ".IDX").c_str(), F_OK) == 0 || ::access((base + ".POST").c_str(), F_OK) == 0;
}

// Calls seen(did) for the documents stored under a term, link by link (the
// 12-byte rank entries of each link the header names; never a location
// block), until it returns false. 0 or the read's code.
int each_posted_document(qsm_m& rm, const Q_IDXHandler& idx, const postsize_t& header,
                         const std::function<bool(q_rec_t)>& seen) {
    std::vector<rankinfo_t> ranks;
    for (const linksize_t& link : header.linkList) {
        ranks.clear();
        if (int rc = rm.readRankInfo(nullptr, idx, link.rank_id, link.df, ranks); rc != 0) return rc;
        for (const rankinfo_t& r : ranks)
            if (!seen(r.did)) return 0;
    }
    return 0;
}

// Whether the section's index store already holds a posting of one of the
// run's documents (`docids`, ascending) under `term`.
int holds_run_postings(DataManager& dm, const std::string& tbl, const std::string& sec, const std::string& term,
                       const std::vector<q_rec_t>& docids, bool& held) {
    held = false;
    if (!store_present(dm, tbl, sec)) return 0;
    Q_IDXHandler idx;
    if (dm.rm->OpenIndex(dm.m_table_handler, dm.m_table_schema, sec, bt_compare_t(3), idx) != 0) return kOpenIndex;
    postsize_t header;
    bool exist = false;
    int rc = dm.rm->getPostSize(nullptr, idx, term, header, exist);
    if (rc == 0 && exist)
        rc = each_posted_document(*dm.rm, idx, header, [&](q_rec_t did) {
            held = std::binary_search(docids.begin(), docids.end(), did);
            return !held;
        });
    if (dm.rm->CloseIndex(idx) != 0 && rc == 0) rc = kCloseIndex;
    return rc;
}

// The smallest term of a pass's map, empty for an empty map.
std::string first_term(index_map& map) {
    const auto& order = map.sorted();
    return order.empty() ? std::string() : std::string(order.front()->term);
}

void make_cache_dir(const std::string& volume) { ::mkdir((volume + "/idx_cache/").c_str(), 0755); }

void no_buffers() { DiagnoseLine(DiagStream::Out, "we can't allocate the memory of the bulk indexer"); }

// The fields a section pass reads, for basic and virtual sections alike.
struct PassSection {
    std::string name, idxType;
    bool stopword = false, removeTag = false;
    const std::vector<std::string>* sources = nullptr;  // virtual only
};

}  // namespace

int DataManager::bulkSectionPass(bool basic, std::size_t i, const std::vector<q_rec_t>& docids, const std::string& tbl,
                                 BulkPostings& p, bool shared_job) {
    PassSection s;
    STRUCT_OPTION_IDX opt;
    unsigned char code = 0;
    if (basic) {
        const Basic_Section& b = m_table_schema.BS[i];
        s = {b.secName, b.idxType, b.stopword, b.removeElementTag, nullptr};
        sectionOptions(b, opt, code);
    } else {
        const Virtual_Section& v = m_table_schema.VS[i];
        s = {v.virsecName, v.idxType, v.stopword, v.removeElementTag, &v.secList};
        sectionOptions(v, opt, code);
    }
    make_cache_dir(m_volume_dir);
    if (code == IDX_DO_NOT_INDEX) return 0;
    const char* kind = basic ? "basic" : "virtual";
    if (shared_job) {
        const int claim = CheckReadyStatus_and_Set(tbl, s.name);
        if (claim < 0) {
            DiagnoseLine(DiagStream::Out, "UNKNOW ERROR : CheckStatus_and_Set()");
            return -1;
        }
        if (claim != 0) {
            DiagnoseLine(DiagStream::Out, std::string("  indexing ") + kind + " section ... " + s.name + " with " +
                                              s.idxType + " ...  100%(S)");
            return 0;
        }
        dm_kill_point::at("claim:" + s.name);
    }
    const bool loc_info = idxtypeNeedLocationInfo(code);
    index_map map;
    StopwordScope stops(*this, m_stopword_id, s.stopword);
    if (stops.status() != 0) return stops.status();

    if (basic)
        print_index_basic_section(s.name, s.idxType);
    else
        print_index_virtual_section(s.name, s.idxType);
    UserTime timer;
    timer.StartTime();
    // A bulk run never stores a document's postings twice in a section:
    // when documents of this run already have postings there (a job cut
    // short whose status file was written anew, or edited, shows finished
    // sections as ready), the run stops before it writes the section. Two
    // terms are probed, each against every id of the run: the smallest term
    // of the run's first document that gives terms, as soon as it is known
    // (a section stored whole holds every posting of that document), and
    // the smallest term of the whole pass, just before the write (the
    // first term an earlier store of the same documents wrote). Postings of
    // other documents, stored online or by earlier runs, are no obstacle.
    std::string probed;
    auto stored_twice = [&](const std::string& term) {
        bool held = false;
        if (int rc = holds_run_postings(*this, tbl, s.name, term, docids, held); rc != 0) return rc;
        if (!held) return 0;
        for (const std::string& name : gFileNames) ::unlink(name.c_str());
        gFileNames.clear();
        gFlushingCnt = 0;
        withdrawIdxStatusInfo(tbl, s.name);
        // The copy db_env_init set aside shows what the job cut short
        // finished: the user is sent to it while it is there.
        const std::string aside = asideStatusFilePath(tbl);
        const std::string record =
            ::access(aside.c_str(), F_OK) != 0
                ? std::string()
                : "; the job that was cut short left its status file in " + aside +
                      ": the sections it shows \"finish\" were indexed in full, and one it shows \"active\" was "
                      "being written (clear it with section_index_clear " + m_volume_dir + " " + m_database_name +
                      " " + tbl + " SECTION before the run); db_env_init, which bulk_index_resume runs first, "
                      "replaces that copy";
        // On a line of its own, after the section's progress.
        DiagnoseLine(DiagStream::Out,
                     "\n[ERROR] the '" + s.name + "' section of table '" + tbl +
                         "' already holds postings of documents this run would index: nothing of it is written, "
                         "since they would be stored twice, and the status file is left as the run found it. "
                         "Either mark every section that was indexed in full \"finish\" in " +
                         statusFilePath(tbl) + " (bulk_index_resume " + m_volume_dir + " " + tbl +
                         " writes one with every section ready) and run the index command again" + record +
                         ", or reset the table's indexes with table_reset " + m_volume_dir + " " + m_database_name +
                         " " + tbl + " -i and index the table again.");
        return kStoredTwice;
    };
    // The documents come in ascending id order: one walk of the table's
    // stores reads them, and ends before the index store is written. Their
    // terms are extracted ahead by the feed (its thread alone uses the
    // indexer until the feed goes, within the stop-word scope); the
    // reads run ahead of the recording, and a read that fails ends them, its
    // document handed back in its turn after the ones before it.
    DocumentWalk walk(*rm, m_table_handler, m_table_schema);
    // Ended with the reads, before the store: its term areas go back then.
    std::optional<TermFeed> ahead(std::in_place, code, opt);
    TermFeed& feed = *ahead;
    std::size_t next = 0;
    bool read_failed = false;
    auto put = [&](q_rec_t did) {
        FedTerms& d = feed.Slot();
        d.did = did;
        if (basic) {
            section_t value;
            if (walk.ReadSection(did, s.name, value) != 0) {
                d.rc = kReadSection;
            } else {
                if (s.removeTag) removeXmlElementTag(value);
                d.empty = value.secLen <= 0;
                if (!d.empty) d.text = std::move(value.secVal);
            }
        } else {
            std::vector<section_t> values;
            for (const std::string& name : *s.sources) {
                section_t value;
                if (walk.ReadSection(did, name, value) != 0) {
                    d.rc = kReadSection;
                    break;
                }
                values.push_back(std::move(value));
            }
            if (d.rc == 0) {
                if (s.removeTag) removeXmlElementTag(values);
                d.text = JoinedSectionValue(values, opt);
            }
        }
        read_failed = d.rc != 0;
        feed.Put();
    };
    int n = 0;
    for (;;) {
        while (next < docids.size() && !read_failed && feed.Room()) put(docids[next++]);
        if (!feed.Pending()) break;
        const FedTerms& d = feed.Next();
        ++n;
        if (d.rc != 0) return d.rc;
        if (d.empty) {
            // The shared job counts an empty value; the re-indexing does not.
            if (shared_job) print_count(n, 8);
            continue;
        }
        if (int rc = recordBulkTerms(d.did, d.terms, d.n, s.name, tbl, basic, map, p, loc_info); rc != 0) return rc;
        if (shared_job && probed.empty() && !map.empty()) {
            probed = first_term(map);
            if (int rc = stored_twice(probed); rc != 0) return rc;
        }
        print_count(n, 8);
    }
    ahead.reset();
    walk.Close();
    if (shared_job) {
        std::string first = first_term(map);
        if (gFlushingCnt != 0 && (first.empty() || gFirstSpilledTerm < first)) first = gFirstSpilledTerm;
        if (!first.empty() && first != probed)
            if (int rc = stored_twice(first); rc != 0) return rc;
    }
    timer.StopTime();
    std::string elapsed;
    timer.GetTime(elapsed);
    m_log_msg += " Indexing_time on '" + s.name + "' " + kind + " section in '" + tbl + "' table : " + elapsed + " \n";

    const bool merge = gFlushingCnt != 0;
    const int rc =
        merge ? mergeBulkIndicesFromTempFiles(s.name, map, loc_info, p) : storeBulkIndices(s.name, map, loc_info, p);
    if (rc != 0) {
        std::string msg;
        if (shared_job && merge)
            msg = basic ? "we can't flush a merged index file into disks : "
                        : "We can't flush merged index files into disks - virtual section: ";
        else if (shared_job)
            msg = basic ? "we can't flush an index file into disks : "
                        : "We can't flush an index file into disks - virtual section: ";
        else if (merge)
            msg = std::string("we can't merge temp files - ") + kind + " section : " + s.name;
        else
            msg = basic ? "we can't store - basic section : " + s.name : "we can't store - virtual section : ";
        DiagnoseLine(DiagStream::Out, msg + rm->err_msg(rc));
        return rc;
    }
    gFlushingCnt = 0;
    map.clear();
    p.rank_index = 0;
    p.loc_index = 0;
    if (shared_job) {
        Diagnose(DiagStream::Out, "\n");
        dm_kill_point::at("store:" + s.name);
        SetFinshStatus(tbl, s.name);
        dm_kill_point::at("finish:" + s.name);
        return 0;
    }
    // The cache directory is shared by every bulk job of the volume: it goes
    // only when no other job's spill files are in it.
    const std::string cache = m_volume_dir + "/idx_cache/";
    if (::rmdir(cache.c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY && errno != EEXIST) {
        DiagnoseLine(DiagStream::Out, std::string("directory deletion failed: ") + std::strerror(errno));
        return -1;
    }
    Diagnose(DiagStream::Out, "\n");
    return 0;
}

int DataManager::gatherDocuments(const std::function<bool(bool)>& take, std::vector<q_rec_t>& ids,
                                 std::vector<std::string>* keys) {
    if (int rc = CreateCursor(); rc != 0) return rc;
    // The keys come in runs of one bulk get each, rather than a cursor step
    // per key.
    KeyWalk walk;
    for (;;) {
        std::string_view key, value;
        const int rc = walk.next_entry(m_primary_cursor, key, value);
        if (rc == DB_NOTFOUND) break;
        if (rc != 0 || value.size() < sizeof(q_rec_t) + 1) {
            const int closed = CloseCursor();
            return closed != 0 ? closed : kCursorGet;
        }
        if (!take(value[sizeof(q_rec_t)] != 0)) continue;
        q_rec_t did = 0;
        std::memcpy(&did, value.data(), sizeof did);
        ids.push_back(did);
        if (keys != nullptr) keys->emplace_back(key);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return CloseCursor();
}

int DataManager::setPrimaryKeyToIndexed(const std::vector<std::string>& pkeys) {
    if (rm->SetIndexedPKeys(nullptr, m_table_handler, pkeys) != 0) return kSetIndexed;
    dm_kill_point::at("mark");
    // The marks reach the file before the job's status file goes: in
    // concurrent-store mode a process killed later leaves its unwritten
    // pages in the region files, which db_env_init removes, and the next run
    // would index every document again on top of the finished job.
    DB* keys = m_table_handler.PK_DB;
    if (keys != nullptr && keys->sync(keys, 0) != 0) return kSetIndexed;
    return 0;
}

int DataManager::bulkIndexTablePart(const std::vector<q_rec_t>& docids, const std::string& _tblname) {
    BulkPostings p;
    if (!p.reserve()) {
        no_buffers();
        return kNoBuffers;
    }
    m_log_msg += "\n";
    gFlushingCnt = 0;
    gFileNames.clear();
    for (std::size_t i = 0; i < m_table_schema.BS.size(); ++i)
        if (int rc = bulkSectionPass(true, i, docids, _tblname, p, true); rc != 0) return rc;
    for (std::size_t i = 0; i < m_table_schema.VS.size(); ++i)
        if (int rc = bulkSectionPass(false, i, docids, _tblname, p, true); rc != 0) return rc;
    return 0;
}

int DataManager::BulkIndexTable(const std::string& table_name) {
    const int attach = createIdxStatusInfo(table_name);
    if (attach == -5313) return attach;
    if (attach < 0) {
        DiagnoseLine(DiagStream::Out, "[ERROR] UNKNOWN ERROR...(createIdxStatusInfo)");
        return -1;
    }
    if (attach > 2) {
        DiagnoseLine(DiagStream::Out, "[ERROR] Too many quarvel_dbadmin...");
        return 0;
    }
    dm_kill_point::at("attach");
    DiagnoseLine(DiagStream::Out, "indexing table: " + table_name);
    std::vector<q_rec_t> docids;
    std::vector<std::string> keys;
    if (int rc = gatherDocuments([](bool indexed) { return !indexed; }, docids, &keys); rc != 0) return rc;
    auto detach_failed = [](int rc) {
        if (rc != -5313) DiagnoseLine(DiagStream::Out, "[ERROR] Unkown Error(destroyIdxStatusInfo())");
        return rc;
    };
    if (docids.empty()) {
        const int rc = destroyIdxStatusInfo(table_name, nullptr);
        if (rc < 0) return detach_failed(rc);
        DiagnoseLine(DiagStream::Out, " no document to index");
        return 0;
    }
    if (int rc = bulkIndexTablePart(docids, table_name); rc != 0) return rc;
    const int rc = destroyIdxStatusInfo(table_name, [&] {
        Diagnose(DiagStream::Out, "updating new index marks on primary-keys\n\n");
        return setPrimaryKeyToIndexed(keys);
    });
    if (rc < 0) return rc == kSetIndexed ? rc : detach_failed(rc);
    if (rc == 0) dm_kill_point::at("detach");
    if (rc > 0) Diagnose(DiagStream::Out, "There are still running processor(s) ... Please wait!!\n\n");
    return 0;
}

int DataManager::PartIndexTable(const std::string& table_name, const std::vector<std::string>& sec_names,
                                bool marked_only) {
    std::vector<q_rec_t> ids;
    if (int rc = gatherDocuments([&](bool indexed) { return indexed || !marked_only; }, ids, nullptr); rc != 0)
        return rc;
    if (ids.empty()) {
        DiagnoseLine(DiagStream::Out, " no document to index");
        return 0;
    }
    return partIndexSection(ids, table_name, sec_names);
}

int DataManager::partIndexSection(const std::vector<q_rec_t>& docids, const std::string& _tblname,
                                  const std::vector<std::string>& _secNames) {
    // A name given twice selects its section once.
    std::vector<std::size_t> basic, virt;
    for (const std::string& name : _secNames) {
        for (std::size_t i = 0; i < m_table_schema.BS.size(); ++i)
            if (name == m_table_schema.BS[i].secName && std::find(basic.begin(), basic.end(), i) == basic.end())
                basic.push_back(i);
        for (std::size_t i = 0; i < m_table_schema.VS.size(); ++i)
            if (name == m_table_schema.VS[i].virsecName && std::find(virt.begin(), virt.end(), i) == virt.end())
                virt.push_back(i);
    }
    m_log_msg += "\n";
    if (basic.empty() && virt.empty()) return 0;
    BulkPostings p;
    if (!p.reserve()) {
        no_buffers();
        return kNoBuffers;
    }
    gFlushingCnt = 0;
    gFileNames.clear();
    for (std::size_t i : basic)
        if (int rc = bulkSectionPass(true, i, docids, _tblname, p, false); rc != 0) return rc;
    for (std::size_t i : virt)
        if (int rc = bulkSectionPass(false, i, docids, _tblname, p, false); rc != 0) return rc;
    return 0;
}

int DataManager::ClearIndexSection(const std::string& DBName, const std::string& TBLName,
                                   const std::vector<std::string>& SecNames, std::vector<std::string>* cleared) {
    if (cleared != nullptr) cleared->clear();
    Reru store;
    int rc = store.OpenDatabase(DBName, m_volume_dir, false);
    if (rc != 0) {
        DiagnoseLine(DiagStream::Out, store.err_msg(rc));
        return 1;
    }
    std::string schemaName, alias;
    short id = 0;
    Q_TABLE_SCHEMA schema;
    rc = store.TableInfo(nullptr, TBLName, schemaName, id, alias, schema);
    if (rc != 0) {
        DiagnoseLine(DiagStream::Out, store.err_msg(rc));
        store.CloseDatabase(m_volume_dir);
        return 1;
    }
    // A failing name does not stop the names after it: each store is either
    // gone (and may be built anew) or left whole with its postings, and the
    // caller re-indexes only the ones that are gone.
    int result = 0;
    for (const std::string& name : SecNames) {
        rc = store.DestroyIndex(TBLName, schema, name);
        // A store that was never built, or is gone already, is cleared; a
        // lone file left by a stopped build goes too.
        if (rc == -4313) {
            int removed = 0;
            rc = store.remove_index_files(TBLName, name, removed);
        }
        if (rc != 0) {
            DiagnoseLine(DiagStream::Out, "secName: " + name + " , " + store.err_msg(rc));
            result = 1;
            continue;
        }
        if (cleared != nullptr) cleared->push_back(name);
        DiagnoseLine(DiagStream::Out,
                     "Indexes on '" + name + "' section of '" + TBLName + "' table has been totally cleared ... ");
    }
    Diagnose(DiagStream::Out, "\n");
    rc = store.CloseDatabase(m_volume_dir);
    if (rc != 0) {
        DiagnoseLine(DiagStream::Out, store.err_msg(rc));
        return rc;
    }
    return result;
}

int DataManager::WithdrawUnindexedPostings(const std::string& tbl, const std::string& secname, bool& earlier,
                                           std::size_t& withdrawn) {
    earlier = false;
    withdrawn = 0;
    unsigned char code = 0;
    STRUCT_OPTION_IDX opt;
    bool known = false;
    for (const Basic_Section& b : m_table_schema.BS)
        if (!known && secname == b.secName) {
            sectionOptions(b, opt, code);
            known = true;
        }
    for (const Virtual_Section& v : m_table_schema.VS)
        if (!known && secname == v.virsecName) {
            sectionOptions(v, opt, code);
            known = true;
        }
    if (!known) return kNotSection;
    if (code == IDX_DO_NOT_INDEX || !store_present(*this, tbl, secname)) return 0;
    std::vector<q_rec_t> run;
    if (int rc = gatherDocuments([](bool indexed) { return !indexed; }, run, nullptr); rc != 0) return rc;
    Q_IDXHandler idx;
    if (rm->OpenIndex(m_table_handler, m_table_schema, secname, bt_compare_t(3), idx) != 0) return kOpenIndex;
    // The whole dictionary is read first: no cursor stays open on it while
    // postings are removed.
    std::vector<result_t> terms;
    DBC* cursor = nullptr;
    int rc = rm->CreateCursor(idx, &cursor);
    if (rc == 0) {
        rc = rm->Every_Result(cursor, terms);
        if (int crc = rm->CloseCursor(cursor); rc == 0) rc = crc;
    }
    auto of_run = [&](q_rec_t did) { return std::binary_search(run.begin(), run.end(), did); };
    // First whether a document indexed before has postings here: a store
    // that holds the run's alone is left whole, for the caller to clear.
    for (std::size_t i = 0; rc == 0 && !earlier && i < terms.size(); ++i)
        rc = each_posted_document(*rm, idx, terms[i].ps, [&](q_rec_t did) {
            earlier = !of_run(did);
            return !earlier;
        });
    // Then term by term, each of the run's documents under it (the term's
    // header read again by every removal).
    std::vector<bool> hit(run.size(), false);
    std::vector<q_rec_t> dids;
    const bool loc = idxtypeNeedLocationInfo(code);
    for (std::size_t i = 0; rc == 0 && earlier && i < terms.size(); ++i) {
        dids.clear();
        rc = each_posted_document(*rm, idx, terms[i].ps, [&](q_rec_t did) {
            if (of_run(did)) dids.push_back(did);
            return true;
        });
        for (std::size_t j = 0; rc == 0 && j < dids.size(); ++j) {
            mapContainer doc(dids[j], 0, loc, {{terms[i].key, {}}});
            rc = rm->DeleteIndex(nullptr, idx, doc);
            hit[static_cast<std::size_t>(std::lower_bound(run.begin(), run.end(), dids[j]) - run.begin())] = true;
        }
    }
    withdrawn = static_cast<std::size_t>(std::count(hit.begin(), hit.end(), true));
    if (rm->CloseIndex(idx) != 0 && rc == 0) rc = kCloseIndex;
    return rc;
}
