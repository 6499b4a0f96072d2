// The page writer of the bulk runs (qsm_internal.h: PageWriter).
//
// Without it a bulk run's pages reach the files from the main thread alone:
// the cache's evictions write and checksum a dirty page whenever the work
// needs a buffer, a store's close writes every page still dirty and then
// waits in one sync for all of them to reach the disk. The writer takes
// part of that from a thread of its own, in one of two ways:
// - Writing the cache (an index build): the cache's dirty pages are written
//   while the main thread goes on putting records, so that evictions mostly
//   find clean buffers and the close finds few pages to write. The thread
//   works through an environment handle of its own that joins the volume's
//   regions (a Berkeley DB handle opened without DB_THREAD serves one
//   thread; the regions' mutexes serve threads as they serve processes),
//   and writes with Berkeley DB's trickle, which skips a page another
//   thread holds. It writes every dirty page of the cache, so it is started
//   only where no store's pages must reach their file after another's.
// - Writeback only (a loaded table's close): the thread touches no cached
//   page; it only asks the system to start sending to the disk what the
//   close has already written to the files, so that the close's sync waits
//   for little. What reaches the files, and in which order, is the close's
//   own doing.
// In both ways the system's writeback of the named stores' files is started
// after every pass.
#include <fcntl.h>
#include <unistd.h>

#include <condition_variable>
#include <thread>

#include "qsm/qsm.h"
#include "qsm_internal.h"
#include "share/signal_free_thread.h"

namespace qsm_internal {

namespace {

// Between passes: long enough that a pass has pages to write, short enough
// that the close finds few left.
constexpr auto kWritePassInterval = std::chrono::milliseconds(40);
// A close writes a few hundred pages in this time.
constexpr auto kWritebackInterval = std::chrono::milliseconds(10);

}  // namespace

struct PageWriter::State {
    DB_ENV* env = nullptr;  // null: writeback only
    std::vector<int> fds;   // copies of the stores' descriptors, which may close first
    std::mutex m;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;

    ~State() {
        if (env != nullptr) env->close(env, 0);
        for (const int fd : fds) ::close(fd);
    }

    void run() {
        const auto interval = env != nullptr ? kWritePassInterval : kWritebackInterval;
        std::unique_lock<std::mutex> lock(m);
        while (!stopping) {
            wake.wait_for(lock, interval, [&] { return stopping; });
            if (stopping) break;
            lock.unlock();
            // A pass that fails leaves its pages dirty: the stores' closes
            // write them and answer for them.
            int wrote = 0;
            if (env == nullptr || (env->memp_trickle(env, 100, &wrote) == 0 && wrote > 0))
                for (const int fd : fds) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            lock.lock();
        }
    }
};

std::shared_ptr<PageWriter> PageWriter::start(const std::string& volume, std::initializer_list<DB*> stores,
                                              bool write_cache) {
    auto s = std::make_unique<State>();
    for (DB* db : stores) {
        int fd = -1;
        if (db == nullptr || db->fd(db, &fd) != 0 || (fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0)) < 0) return nullptr;
        s->fds.push_back(fd);
    }
    if (write_cache) {
        if (db_env_create(&s->env, 0) != 0) {
            s->env = nullptr;
            return nullptr;
        }
        const std::string data = volume + "/" + QSM_DATA_DIR;
        if (s->env->set_data_dir(s->env, data.c_str()) != 0 || s->env->open(s->env, volume.c_str(), 0, 0) != 0)
            return nullptr;
    }
    std::shared_ptr<PageWriter> w(new PageWriter);
    State* state = s.get();
    // The interrupt and the other signals still reach the main thread, as
    // in a process of one thread.
    if (!StartSignalFreeThread(s->thread, [state] { state->run(); })) return nullptr;
    w->state_ = std::move(s);
    return w;
}

PageWriter::~PageWriter() {
    if (!state_) return;
    {
        std::lock_guard<std::mutex> lock(state_->m);
        state_->stopping = true;
    }
    state_->wake.notify_one();
    if (state_->thread.joinable()) state_->thread.join();
}

}  // namespace qsm_internal

// Concurrent-store mode only: a logging environment's pages wait for the
// log, and its checkpoints already write them.
void qsm_m::start_page_writer(std::initializer_list<DB*> stores, bool write_cache) {
    stop_page_writer();
    if (QDBH.logging || QDBH.dbenv == nullptr) return;
    page_writer_ = qsm_internal::PageWriter::start(QDBH.DBDir, stores, write_cache);
}
