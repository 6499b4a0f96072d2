// Summary database building and dropping.
#include "lynx/lynx_building.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <new>

#include "lynx/lynx_document.h"
#include "reru/reru.h"
#include "share/byte_coding.h"
#include "share/file_util.h"
#include "share/print_count.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

namespace {

// Builds and drops the summary store kept under a database's path. ReBuilding prepares the
// directory, then opens one summary index per chosen section; MakingPostingFile walks that
// section's terms, and MakingVectorWeight turns a term's postings into a packed, possibly
// shortened list of weights to insert. The weights depend on m_totalTBLSize, which FindTable sets
// for the current table, so that call has to come before the table's sections are built.
// DroppingTables removes the summaries of the given tables.
constexpr const char* kDbConfig =
    "set_lk_max_locks 50000\nset_lk_max_lockers 50000\nset_lk_max_objects 50000\nset_lg_regionmax 500000\n"
    "set_tx_max 500000";

std::string summaryDir(const std::string& dbPath) { return dbPath + "/summaryDB"; }

void where(int line) { std::cerr << "LynxBuilding:" << line; }

// Basic sections with these index types are left out of the summary by ReBuilding.
bool wholeValueIndex(const Basic_Section& b) {
    const std::string t = b.idxType;
    return t == "INDEX_AS_IS" || t == "INDEX_AS_NUMERIC";
}

}  // namespace

// Puts the heavier weight first, for choosing what to keep; vectorDID below gives the ascending
// order in which a shortened list is stored.
bool vectorRank(const VectorWeight& c1, const VectorWeight& c2) { return c1.m_Weight > c2.m_Weight; }
bool vectorDID(const VectorWeight& c1, const VectorWeight& c2) { return c1.m_DID < c2.m_DID; }

// The +1 keeps a logarithm from being taken of 0. With stf 0 the divisor would be log(1) = 0,
// hence the early return. For tf 3, idf 2 and stf 7 the result is log(4) * 2 / log(8), about 1.33.
double LynxBuilding::Weight(std::uint32_t tf, double idf, std::uint32_t stf) {
    if (stf == 0) return 0.0;
    return std::log(static_cast<double>(tf) + 1) * idf / std::log(static_cast<double>(stf) + 1);
}

int LynxBuilding::MakingVectorWeight(const postsize_t& ps, const char* pi, const std::uint32_t& docFreq,
                                     const std::uint32_t& pruningSize, std::uint32_t& df, std::string& ppi) {
    const std::uint64_t n = m_totalTBLSize;
    const std::uint32_t d = ps.df;
    std::vector<VectorWeight> weights;
    try {
        weights.reserve(d);
        // n / d is an integer division done before the cast: 1000 / 300 gives 3, so idf is log(4),
        // about 1.39. The test for 0 avoids dividing by zero on an empty posting list.
        const double idf = d == 0 ? 0.0 : std::log(static_cast<double>(n / d) + 1);
        for (std::uint32_t i = 0; i < d; ++i) {
            // Entries are 12 bytes, three 32-bit values, so entry 2 starts at byte 24.
            const char* entry = pi + 12 * static_cast<std::size_t>(i);  // did, tf, stf
            // A posting without section terms has no weight to give.
            if (coding::get_u32(entry + 8) == 0) continue;
            weights.emplace_back(coding::get_u32(entry), static_cast<float>(Weight(coding::get_u32(entry + 4), idf,
                                                                                   coding::get_u32(entry + 8))));
        }
        // Shortens the list only when it is longer than both limits. With docFreq 100 and
        // pruningSize 50, a list of 80 is kept whole, while one of 150 is cut to 50.
        if (weights.size() > docFreq && weights.size() > pruningSize) {
            // Moves the heaviest pruningSize entries to the front without sorting them, which is
            // enough for the cut. The size test above keeps the middle iterator inside the vector.
            std::nth_element(weights.begin(), weights.begin() + pruningSize, weights.end(), vectorRank);
            weights.resize(pruningSize);
            // Selection has mixed up the entries, so m_DID order is restored; a list that was not
            // cut keeps the order of its postings.
            std::sort(weights.begin(), weights.end(), vectorDID);
        }
        // Reports the kept count, which can be lower than ps.df after skipped entries or a cut.
        df = static_cast<std::uint32_t>(weights.size());
        coding::ByteWriter out;
        for (const VectorWeight& w : weights) {
            std::uint64_t bits;
            // Copies the weight's bit pattern so it can be written as an integer. A record takes 4
            // + 8 = 12 bytes.
            std::memcpy(&bits, &w.m_Weight, sizeof bits);
            out.u32(w.m_DID);
            out.u64(bits);
        }
        ppi = std::move(out.buf);
        ppi.push_back('\0');  // the record's pad byte
    } catch (const std::bad_alloc&) {
        where(__LINE__);
        std::cerr << ": Out of memory" << std::endl;
        return -1;
    }
    return 0;
}

int LynxBuilding::MakingPostingFile(summary_m& pm, const summary_section_t& secID, const Q_TABLEHandler& qTable,
                                    const Q_TABLE_SCHEMA& qSchema, const std::string& tblName,
                                    const std::string& secName, const std::string&, const std::uint32_t& docFreq,
                                    const std::uint32_t& pruningSize) {
    Q_IDXHandler index;
    if (int rc = rm->OpenIndex(qTable, qSchema, secName, bt_compare_t(0), index); rc != 0) {
        where(__LINE__);
        std::cerr << " open index error:" << rc << std::endl;
        std::cout << qsm_m::err_msg(rc) << "\nTable:" << tblName << " Section:" << secName << std::endl;
        return rc;
    }
    DBC* cursor = nullptr;
    if (int rc = rm->CreateCursor(index, &cursor); rc != 0) {
        where(__LINE__);
        std::cerr << "create coursor error:" << rc << std::endl;
        std::cout << qsm_m::err_msg(rc) << std::endl;
        // The index is already open at this point, so it has to be closed before leaving.
        rm->CloseIndex(index);
        return rc;
    }
    init_print_count(8);
    int read = 0, inserted = 0;
    bool out_of_memory = false, at_length = false;
    WalkTermLengths(
        *rm, cursor,
        [&](const std::string& term, const postsize_t& ps) {
            print_count(++read, 8);
            // Rare terms get no summary, though they count as scanned. With docFreq 100, a term
            // with df 99 is skipped and one with df 100 goes on.
            if (ps.df < docFreq) return true;
            std::string ranks;
            try {
                // Room for fetch_result to write into, at 16 bytes per posting; MakingVectorWeight
                // reads 12 per posting from it.
                ranks.assign(16 * static_cast<std::size_t>(ps.df), '\0');
            } catch (const std::bad_alloc&) {
                where(__LINE__);
                std::cerr << ": Out of memory" << std::endl;
                // The callback can return no more than a bool, so this flag carries the cause out
                // to the code after the walk.
                out_of_memory = true;
                return false;
            }
            if (int f = rm->fetch_result(index, term, ps, ranks.data()); f != 0) {
                where(__LINE__);
                std::cerr << " fectch result error:" << f << std::endl;
                return false;
            }
            std::uint32_t kept = 0;
            std::string packed;
            if (int f = MakingVectorWeight(ps, ranks.data(), docFreq, pruningSize, kept, packed); f != 0) {
                where(__LINE__);
                std::cerr << " making vector weight error:" << f << std::endl;
                return false;
            }
            // Stores both counts, after and before shortening. The length includes the pad byte,
            // so 50 kept entries give 601 bytes.
            if (int f = pm.summaryInsert(secID, term, kept, ps.df, static_cast<unsigned>(packed.size()), packed.data());
                f != 0) {
                where(__LINE__);
                std::cerr << " Insert Error:" << f << std::endl;
                return false;
            }
            ++inserted;
            return true;
        },
        at_length);
    if (out_of_memory) {
        rm->CloseCursor(cursor);
        rm->CloseIndex(index);
        return -1;
    }
    std::cout << " scanned and " << inserted << " inserted" << std::endl;
    // The cursor was opened on the index, so it is closed first; the index is closed even when
    // that fails.
    if (int c = rm->CloseCursor(cursor); c != 0) {
        rm->CloseIndex(index);
        std::cout << qsm_m::err_msg(c) << std::endl;
        return c;
    }
    if (int c = rm->CloseIndex(index); c != 0) {
        std::cout << rm->err_msg(c) << std::endl;
        return c;
    }
    return 0;
}

int LynxBuilding::ReBuilding(const std::string& dbName, const std::string& dbPath,
                             const std::vector<std::string>& tblList, const std::uint32_t& docFreq,
                             const std::uint32_t& pruningSize) {
    const std::string dir = summaryDir(dbPath);
    const std::string name = dbName + ".summaryDB";
    // mkdir creates one level, so dbPath itself has to exist already.
    if (!FileUtil().IsExist(dir)) mkdir(dir.c_str(), 0755);
    std::cout << "Building Path:" << dir << "\nBuilding DB Name:" << name << std::endl;
    const std::string config = dir + (dir.back() == '/' ? "" : "/") + "DB_CONFIG";
    std::cout << "Creating:" << config << std::flush;
    // Berkeley DB reads DB_CONFIG when the environment is opened, so the file must be complete
    // before InitSummaryDB. The temporary stream is closed at the end of this statement, and
    // earlier settings are overwritten.
    std::ofstream(config, std::ios::binary | std::ios::trunc) << kDbConfig;
    std::cout << " finished..." << std::endl;
    std::cout << "Initialize Summary DB environment..." << std::endl;

    summary_m store(name, dir);
    std::string absolute;
    if (store.absolute_path(dir, absolute) != 0) {
        std::cout << dir << ":Not exist directory" << std::endl;
        return 100;
    }
    std::vector<std::string> entries;
    if (store.read_dir(absolute, entries) != 0) {
        std::cout << absolute << " is not directory..." << std::endl;
        return 100;
    }
    // Files starting with "__db." hold the shared regions of a Berkeley DB environment. Removing
    // them makes the environment start afresh with the new limits, so no other process may have it
    // open meanwhile.
    for (const std::string& entry : entries) {
        if (entry.rfind("__db.", 0) != 0) continue;
        const std::string path = absolute + "/" + entry;
        if (unlink(path.c_str()) != 0) {
            std::cout << path << " delete error.." << std::endl;
            return -1;
        }
    }
    // This name has the prefix that the loop above deletes, so the file has to be written after
    // it.
    const std::string stat = absolute + "/__db.stat";
    if (!(std::ofstream(stat, std::ios::binary | std::ios::trunc) << std::string(5, '\0'))) {
        std::cout << stat << " file cann't create " << std::endl;
        return 100;
    }
    store.InitSummaryDB();
    int result = 0;
    for (const std::string& table : tblList) {
        Q_TABLEHandler handle;
        Q_TABLE_SCHEMA schema;
        // Also loads m_totalTBLSize for this table. An unknown table ends the run, but tables
        // built before it stay, and the store is still closed below.
        if (int rc = tablesInfo->FindTable(table, handle, schema, m_totalTBLSize); rc != 0) {
            std::cerr << "can't find table " << table << "..." << std::endl;
            result = rc;
            break;
        }
        std::cout << "Building : " << table << std::endl;
        // Builds one section. An index that cannot be opened or closed stops the run for either
        // kind of section; stopOnFailure governs failures of MakingPostingFile alone.
        auto build = [&](const std::string& section, const std::string& dataType, bool stopOnFailure) {
            std::cout << " " << section << std::flush;
            summary_section_t sec;
            if (int rc = store.OpenSummaryIndex(table, section, dataType, SUMMARY_WRITE_MODE, sec); rc != 0) {
                where(__LINE__);
                std::cerr << " open posting db error:" << rc << std::endl;
                std::cout << store.err_msg(rc) << std::endl;
                return rc;
            }
            if (int rc = MakingPostingFile(store, sec, handle, schema, table, section, dataType, docFreq, pruningSize);
                rc != 0) {
                where(__LINE__);
                std::cerr << " making posting file error:" << rc << "(Table:" << table << " Section:" << section << ")"
                          << std::endl;
                store.CloseSummaryIndex(sec);
                // With stopOnFailure false the failure has been printed, and 0 lets the next
                // section go ahead.
                return stopOnFailure ? rc : 0;
            }
            if (int rc = store.CloseSummaryIndex(sec); rc != 0) {
                std::cout << store.err_msg(rc) << std::endl;
                return rc;
            }
            return 0;
        };
        for (const Basic_Section& b : schema.BS) {
            if (wholeValueIndex(b) || std::string(b.idxType) == "DO_NOT_INDEX") continue;
            if ((result = build(b.secName, b.dataType, false)) != 0) break;
        }
        // The break above leaves only the section loop; this test carries the failure out of the
        // table loop.
        if (result != 0) break;
        for (const Virtual_Section& v : schema.VS) {
            if (std::string(v.idxType) == "DO_NOT_INDEX") continue;
            // Virtual sections have no data type of their own, so QSTRING is passed for them, and
            // a failed build ends the run.
            if ((result = build(v.virsecName, "QSTRING", true)) != 0) break;
        }
        if (result != 0) break;
    }
    store.CloseSummaryDB();
    return result;
}

// Opens the existing store without rewriting DB_CONFIG or removing region files, unlike
// ReBuilding.
int LynxBuilding::DroppingTables(const std::string& dbName, const std::string& dbPath,
                                 const std::vector<std::string>& tableList) {
    const std::string dir = summaryDir(dbPath);
    const std::string name = dbName + ".summaryDB";
    if (!FileUtil().IsExist(dir)) mkdir(dir.c_str(), 0755);
    std::cout << "Summary-DB Path:" << dir << "\nSummary-DB Name:" << name << std::endl;
    summary_m store(name, dir);
    store.InitSummaryDB();
    for (const std::string& table : tableList) {
        std::cout << "table name : " << table << std::flush;
        // The first failure ends the run after closing the store; tables handled before it stay
        // dropped.
        if (int rc = store.DestroySummaryIndex(table); rc != 0) {
            std::cout << "destroy error:" << store.err_msg(rc) << std::endl;
            store.CloseSummaryDB();
            return rc;
        }
        std::cout << " deleted" << std::endl;
    }
    store.CloseSummaryDB();
    return 0;
}
