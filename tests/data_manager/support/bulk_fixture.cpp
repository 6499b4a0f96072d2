/*
 * Makes a volume on disk, fills it, runs the bulk builder on it and reads the section indexes back
 * into plain maps that two volumes can be compared by. Each step opens a data manager of its own
 * on the same directory and drops it on return, so a step sees what earlier ones left on disk. The
 * constructor has to end with status 0 before the other steps have a table to open.
 */
#include "support/bulk_fixture.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "qsm/bdb_dbt.h"
#include "schema/database_schema.h"
#include "support/dm_test_support.h"

namespace bulk_test {

const char* const kRoot = QUARVEL_BUILD_DIR;

namespace {

// A key range of its own per process, apart from the other suites' ranges.
int KeyBase() { return 0x44000000 + (getpid() % 0x7FFF) * 0x200; }

}  // namespace

// Bases lie 0x200 apart: pid 1234 gives 0x44000000 + 1234 * 0x200 = 0x4409A400. Pids that differ
// by a multiple of 0x7FFF share a base.
void UseOwnKeyBase() { setenv("QUARVEL_SHM_KEY_BASE", std::to_string(KeyBase()).c_str(), 1); }

// The base is worked out again from getpid(), so this has to run in the process that set it, not
// in a forked child. All offsets are below 0x200 and stay inside this process's range.
void RemoveSegments() {
    for (int k : {16, 32, 48, 80, 96, 112, 128, 144, 256}) {
        // Size 0 without IPC_CREAT only looks a segment up; a key with no segment gives -1 and is
        // passed over.
        const int id = shmget(key_t(KeyBase() + k), 0, 0);
        if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    }
}

BulkVolume::BulkVolume(const std::string& schema_children, bool analyser) : analyser_(analyser) {
    DataManager dm(dir_.path(), kRoot, false, analyser);
    Q_TABLE_SCHEMA schema;
    std::string detail;
    if ((status_ = ParseTableSchemaText(dm_test::schema_text(schema_children), schema, &detail)) != 0) return;
    if ((status_ = dm.CreateDatabase("db")) != 0) return;
    if ((status_ = dm.OpenDatabase("db")) != 0) return;
    if ((status_ = dm.CreateTableSchema("s", schema)) != 0) return;
    status_ = dm.CreateTable("t", "s", "");
}

std::unique_ptr<DataManager> BulkVolume::Open(bool online) const {
    auto dm = std::make_unique<DataManager>(dir_.path(), kRoot, false, analyser_);
    if (dm->OpenDatabase("db") != 0 || dm->OpenTable("t", online) != 0) return nullptr;
    return dm;
}

// Stops at the first document that fails and returns its code; nothing here takes back the
// documents before it. -1 means the volume did not open.
int BulkVolume::Store(const std::vector<std::vector<section_t>>& docs, bool online) {
    auto dm = Open(online);
    if (!dm) return -1;
    for (const auto& doc : docs) {
        q_rec_t did = 0;
        const int rc = online ? dm->OnlineAppendDocument(doc, did) : dm->BulkInsertDocument(doc, did);
        if (rc != 0) return rc;
    }
    return 0;
}

int BulkVolume::BulkIndex(std::int64_t budget) const {
    auto dm = Open();
    if (!dm) return -1;
    dm->SetMaxBulkMemory(budget);
    return dm->BulkIndexTable("t");
}

IndexDump BulkVolume::Dump() const {
    IndexDump out;
    auto dm = Open();
    if (!dm) return out;
    auto dump = [&](const std::string& sec) {
        Q_IDXHandler idx;
        if (dm->rm->OpenIndex(dm->m_table_handler, dm->m_table_schema, sec, bt_compare_t(0), idx) != 0) return;
        DBC* cur = nullptr;
        if (dm->rm->CreateCursor(idx, &cur) == 0) {
            DBT k = bdb::dbt_out(), v = bdb::dbt_out();
            // The terms are copied out first and the cursor closed before any posting list is read
            // through the same index.
            std::vector<std::string> terms;
            while (cur->get(cur, &k, &v, DB_NEXT) == 0) terms.emplace_back(static_cast<const char*>(k.data), k.size);
            dm->rm->CloseCursor(cur);
            for (const std::string& t : terms) {
                postinfo_t pi;
                Postings& p = out[sec][t];
                if (dm->rm->getPostInfo(nullptr, idx, t, pi) != 0) {
                    // Marks a list that could not be read, so the term stays in the dump with a df
                    // that stands out.
                    p.df = ~0u;
                    continue;
                }
                p.df = pi.DF;
                p.ttf = pi.TTF;
                for (const linkinfo_t& l : pi.postList) {
                    // The links are joined in list order, so two links of 3 and 2 entries equal
                    // one link of 5.
                    p.ranks.insert(p.ranks.end(), l.rankInfoList.begin(), l.rankInfoList.end());
                    p.locs.insert(p.locs.end(), l.locInfoList.begin(), l.locInfoList.end());
                }
            }
        }
        dm->rm->CloseIndex(idx);
    };
    for (const Basic_Section& b : dm->m_table_schema.BS)
        if (std::string(b.idxType) != "DO_NOT_INDEX") dump(b.secName);
    for (const Virtual_Section& v : dm->m_table_schema.VS) dump(v.virsecName);
    return out;
}

// Empty when both dumps are equal. Only df is printed for a differing term, so "df 3 / 3" means
// that the ttf, ranks or locations differ.
std::string Describe(const IndexDump& a, const IndexDump& b) {
    std::ostringstream os;
    for (const auto& [sec, terms] : a) {
        auto bs = b.find(sec);
        if (bs == b.end()) {
            os << "section " << sec << " only on the left\n";
            continue;
        }
        for (const auto& [t, p] : terms) {
            auto bt = bs->second.find(t);
            if (bt == bs->second.end())
                os << sec << ": term '" << t << "' only on the left\n";
            else if (!(bt->second == p))
                os << sec << ": term '" << t << "' differs (df " << p.df << " / " << bt->second.df << ")\n";
        }
        for (const auto& [t, p] : bs->second)
            if (terms.find(t) == terms.end()) os << sec << ": term '" << t << "' only on the right\n";
    }
    for (const auto& [sec, terms] : b)
        if (a.find(sec) == a.end()) os << "section " << sec << " only on the right\n";
    return os.str();
}

}  // namespace bulk_test
