// Cache warm-up of an open volume (qsm/cache_warm.h): every page goes
// through the store's own buffer-pool file, so it is read, checksummed and
// converted exactly as a request's read would do it, and takes no lock of
// the stores (a buffer is latched only for the moment of its get).
#include "qsm/cache_warm.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "qsm/qsm.h"
#include "qsm_internal.h"

namespace {

// Pages of one step: 1 MB of 4 KB pages, a few milliseconds of reading.
const db_pgno_t kStepPages = 256;

// The place of a data file in the walk, or -1 for a file left alone.
int walk_rank(const std::string& name) {
    auto ends = [&name](const char* suffix) {
        const std::string s(suffix);
        return name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    if (ends(".IDX")) return 0;
    if (ends(QSM_CATALOG_SUFFIX) || ends(QSM_PK_SUFFIX)) return 1;
    if (ends(QSM_TABLE_SUFFIX)) return 2;
    if (ends(".POST")) return 3;
    return -1;
}

enum class Walk { FileDone, Ended };

// Reads one file's pages from its first while the budget lasts. The file is
// opened as a whole (its master store when it holds several), read-only.
Walk warm_file(DB_ENV* env, const std::string& file, std::uint64_t& budget, const std::function<bool()>& stop) {
    db_pgno_t next = 0;
    for (;;) {
        DB* db = nullptr;
        if (qsm_internal::store_handle(env, &db) != 0) return Walk::FileDone;
        if (db->open(db, nullptr, file.c_str(), nullptr, DB_UNKNOWN, DB_RDONLY, 0) != 0) {
            db->close(db, DB_NOSYNC);
            return Walk::FileDone;
        }
        Walk result = Walk::FileDone;
        bool more = false;
        u_int32_t page_size = 0;
        db_pgno_t last = 0;
        DB_MPOOLFILE* mpf = db->get_mpf(db);
        if (db->get_pagesize(db, &page_size) == 0 && page_size > 0 && mpf != nullptr &&
            mpf->get_last_pgno(mpf, &last) == 0) {
            const db_pgno_t end = last - next < kStepPages ? last + 1 : next + kStepPages;
            for (; next < end && result == Walk::FileDone; ++next) {
                if (stop() || budget < page_size) {
                    result = Walk::Ended;
                    break;
                }
                db_pgno_t pgno = next;
                void* page = nullptr;
                if (mpf->get(mpf, &pgno, nullptr, 0, &page) != 0) break;  // the rest of the file is left
                mpf->put(mpf, page, DB_PRIORITY_UNCHANGED, 0);
                budget -= page_size;
            }
            more = result == Walk::FileDone && next == end && next <= last;
        }
        db->close(db, DB_NOSYNC);
        if (!more) return result;
    }
}

}  // namespace

int qsm_warm_cache(qsm_m& volume, const std::function<bool()>& stop) {
    DB_ENV* env = volume.QDBH.dbenv;
    if (env == nullptr) return -4006;
    u_int32_t gbytes = 0, bytes = 0;
    int caches = 0;
    if (env->get_cachesize(env, &gbytes, &bytes, &caches) != 0) return 0;
    std::uint64_t budget = ((static_cast<std::uint64_t>(gbytes) << 30) + bytes) / 2;
    std::vector<std::string> names;
    if (volume.read_dir(std::string(volume.QDBH.DBDir) + "/" + QSM_DATA_DIR, names) != 0) return 0;
    const std::string data = std::string(volume.QDBH.DBDir) + "/" + QSM_DATA_DIR + "/";
    std::vector<std::pair<int, std::string>> walk;
    std::uint64_t bytes_walked = 0;
    for (std::string& n : names)
        if (const int rank = walk_rank(n); rank >= 0) {
            struct stat st {};
            if (::stat((data + n).c_str(), &st) == 0) bytes_walked += static_cast<std::uint64_t>(st.st_size);
            walk.emplace_back(rank, std::move(n));
        }
    // A volume larger than the budget is left to the requests' own reads:
    // they choose what to keep of it better than a walk from the files'
    // first pages, and the walk's reads only compete with theirs.
    if (bytes_walked > budget) return 0;
    std::sort(walk.begin(), walk.end());
    for (const auto& entry : walk)
        if (warm_file(env, entry.second, budget, stop) == Walk::Ended) break;
    return 0;
}
