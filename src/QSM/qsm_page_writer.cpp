// The page writer of a bulk index build (qsm_internal.h: PageWriter).
//
// Without it the postings' pages reach the files from the main thread: the
// cache's evictions write and checksum a dirty page whenever the build needs
// a buffer, and the index's close writes every page still dirty and then
// waits for all of them to reach the disk in one sync. The writer writes the
// cache's dirty pages from a thread of its own while the main thread goes
// on putting records, and asks the system to start sending the stores'
// written pages to the disk, so that evictions mostly find clean buffers
// and the close finds few pages to write and little to wait for.
//
// The thread works through an environment handle of its own that joins the
// volume's regions (a Berkeley DB handle opened without DB_THREAD serves one
// thread; the regions' mutexes serve threads as they serve processes), and
// writes with Berkeley DB's trickle, which skips a page another thread
// holds. It writes every dirty page of the cache: a caller starts it only
// where no store's pages must reach their file after another's.
#include <fcntl.h>

#include <condition_variable>
#include <thread>

#include "qsm/qsm.h"
#include "qsm_internal.h"

namespace qsm_internal {

namespace {

// Between passes: long enough that a pass has pages to write, short enough
// that the close finds few left.
constexpr auto kPassInterval = std::chrono::milliseconds(40);

}  // namespace

struct PageWriter::State {
    DB_ENV* env = nullptr;
    std::vector<int> fds;  // the stores' descriptors, the main handles' own
    std::mutex m;
    std::condition_variable wake;
    bool stopping = false;
    std::thread thread;

    ~State() {
        if (env != nullptr) env->close(env, 0);
    }

    void run() {
        std::unique_lock<std::mutex> lock(m);
        while (!stopping) {
            wake.wait_for(lock, kPassInterval, [&] { return stopping; });
            if (stopping) break;
            lock.unlock();
            // A pass that fails leaves its pages dirty: the stores' closes
            // write them and answer for them. A page a thread holds is left
            // to the next pass.
            int wrote = 0;
            if (env->memp_trickle(env, 100, &wrote) == 0 && wrote > 0)
                for (const int fd : fds) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            lock.lock();
        }
    }
};

std::shared_ptr<PageWriter> PageWriter::start(const std::string& volume, std::initializer_list<DB*> stores) {
    auto s = std::make_unique<State>();
    for (DB* db : stores) {
        int fd = -1;
        if (db == nullptr || db->fd(db, &fd) != 0) return nullptr;
        s->fds.push_back(fd);
    }
    if (db_env_create(&s->env, 0) != 0) {
        s->env = nullptr;
        return nullptr;
    }
    const std::string data = volume + "/" + QSM_DATA_DIR;
    if (s->env->set_data_dir(s->env, data.c_str()) != 0 || s->env->open(s->env, volume.c_str(), 0, 0) != 0)
        return nullptr;
    std::shared_ptr<PageWriter> w(new PageWriter);
    State* state = s.get();
    try {
        s->thread = std::thread([state] { state->run(); });
    } catch (const std::system_error&) {
        return nullptr;
    }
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
void qsm_m::start_page_writer(std::initializer_list<DB*> stores) {
    stop_page_writer();
    if (QDBH.logging || QDBH.dbenv == nullptr) return;
    page_writer_ = qsm_internal::PageWriter::start(QDBH.DBDir, stores);
}
