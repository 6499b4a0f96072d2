// System V shared segments of the dictionaries.
//
// Segment layout: a 64-byte ShmSegHeader, then the payload (node groups or
// ".CON" bytes). The creator writes magic, size and fingerprint, fills the
// payload and sets `ready` last (release store); others attach read-only
// and use the segment only once `ready` is set (acquire load) and size and
// fingerprint match their own reading of the files. Segments are created
// 0644, so only their owner can change them; a mismatching segment is
// recreated only by its owner and only while nobody has it attached.
#include <errno.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "ma_dic.h"
#include "ma_util.h"

namespace {

constexpr uint32_t kMagic = 0x44414D51;  // "QMAD"
constexpr int kHeaderBytes = 64;
constexpr int kWaitMillis = 30000;  // how long an attacher waits for a filling creator

struct ShmSegHeader {
    uint32_t magic;
    std::atomic<uint32_t> ready;
    uint64_t size;
    uint64_t fingerprint;
};
static_assert(sizeof(ShmSegHeader) <= kHeaderBytes);

const char* KeyText(int key) {
    switch (key) {
        case 16: return "Error:[DICCN.DIC]  ";
        case 32: return "Error:[DICCN.CON]  ";
        case 48: return "Error:[DICMAIN.DIC]  ";
        case 80: return "Error:[DICNTAIL.DIC]  ";
        case 96: return "Error:[DICPTAIL.DIC]  ";
        case 112: return "Error:[DICBTAIL.DIC]  ";
        case 128: return "Error:[DICNTAIL.CON]  ";
        case 144: return "Error:[DICPTAIL.CON]  ";
        case 256: return "Error:[DICBTAIL.CON]  ";
        default: return nullptr;
    }
}

// The reason on a line of its own, then the key's text, which the caller
// completes with "Check the Dictionary version." on the same line.
void Report(int key, const char* why) {
    int err = errno;
    UTIL_Diagnose(DiagStream::Out, "[ERROR] dictionary segment (key %d): %s\n", ShmKeyBase() + key, why);
    const char* t = KeyText(key);
    if (t)
        UTIL_Diagnose(DiagStream::Out, "%s", t);
    else
        UTIL_Diagnose(DiagStream::Out, "shmget: %s ", strerror(err));
}

bool Alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM); }

// The largest key base: the dictionary keys (up to 256) stay below 2^31.
constexpr long kMaxKeyBase = 0x7FFF0000L;

int Create(key_t key, size_t total, uint32_t size, uint64_t fingerprint, void** ptr) {
    int id = shmget(key, total, IPC_CREAT | IPC_EXCL | 0644);
    if (id < 0) return errno == EEXIST ? 0 : -1;
    void* p = shmat(id, nullptr, 0);
    if (p == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return -1;
    }
    auto* h = static_cast<ShmSegHeader*>(p);
    h->magic = kMagic;
    h->size = size;
    h->fingerprint = fingerprint;
    h->ready.store(0, std::memory_order_relaxed);
    *ptr = static_cast<char*>(p) + kHeaderBytes;
    return 1;
}

}  // namespace

int ShmKeyBase() {
    const char* e = getenv("QUARVEL_SHM_KEY_BASE");
    if (!e || !*e) return 0;
    if (*e < '0' || *e > '9') return -1;  // no blank, no sign
    char* end = nullptr;
    errno = 0;
    long v = strtol(e, &end, 0);
    if (*end != 0 || errno != 0 || v < 0 || v > kMaxKeyBase) return -1;
    return int(v);
}

int GetShMem(int sh_key, uint32_t size, uint64_t fingerprint, void** ptr) {
    *ptr = nullptr;
    const int base = ShmKeyBase();
    if (base < 0) {
        // Falling back to another base would share segments the setting is
        // there to keep apart.
        UTIL_Diagnose(DiagStream::Out, "[ERROR] QUARVEL_SHM_KEY_BASE is not a key base from 0 to %ld: %s\n",
                      kMaxKeyBase, getenv("QUARVEL_SHM_KEY_BASE"));
        return -1;
    }
    key_t key = key_t(base + sh_key);
    size_t total = size_t(size) + kHeaderBytes;
    for (int attempt = 0; attempt < 2; ++attempt) {
        int c = Create(key, total, size, fingerprint, ptr);
        if (c == 1) return 1;
        if (c < 0) {
            Report(sh_key, strerror(errno));
            return -1;
        }
        int id = shmget(key, 0, 0);
        if (id < 0) continue;  // removed in between: try to create again
        struct shmid_ds ds;
        if (shmctl(id, IPC_STAT, &ds) != 0) {
            Report(sh_key, strerror(errno));
            return -1;
        }
        bool owner = ds.shm_perm.uid == geteuid();
        bool match = false, abandoned = false;
        if (ds.shm_segsz == total) {
            void* p = shmat(id, nullptr, SHM_RDONLY);
            if (p == reinterpret_cast<void*>(-1)) {
                Report(sh_key, "shmat");
                return -1;
            }
            auto* h = static_cast<ShmSegHeader*>(p);
            if (h->magic == kMagic && h->size == size && h->fingerprint == fingerprint) {
                for (int waited = 0; h->ready.load(std::memory_order_acquire) == 0; waited += 10) {
                    if (waited >= kWaitMillis || !Alive(ds.shm_cpid) || h->magic != kMagic) break;
                    struct timespec ts = {0, 10 * 1000 * 1000};
                    nanosleep(&ts, nullptr);
                }
                if (h->ready.load(std::memory_order_acquire) != 0) {
                    *ptr = static_cast<char*>(p) + kHeaderBytes;
                    return 0;
                }
                abandoned = !Alive(ds.shm_cpid);
            }
            shmdt(p);
            match = false;
        }
        (void)match;
        // Size or content differ from the files (or the creator died while
        // filling): only the owner may replace it, and only when unused.
        if (shmctl(id, IPC_STAT, &ds) == 0 && owner && ds.shm_nattch == 0) {
            shmctl(id, IPC_RMID, nullptr);
            continue;
        }
        Report(sh_key, abandoned ? "segment left unfinished" : "segment does not match the dictionary files");
        return -1;
    }
    Report(sh_key, "cannot create");
    return -1;
}

void ShmMarkReady(void* ptr) {
    if (!ptr) return;
    auto* h = reinterpret_cast<ShmSegHeader*>(static_cast<char*>(ptr) - kHeaderBytes);
    h->ready.store(1, std::memory_order_release);
}

int ClearShMem(void** ptr) {
    if (!ptr || !*ptr) return 0;
    int r = shmdt(static_cast<char*>(*ptr) - kHeaderBytes);
    *ptr = nullptr;
    return r;
}

void ShmDiscard(int sh_key, void** ptr) {
    if (!ptr || !*ptr) return;
    auto* h = reinterpret_cast<ShmSegHeader*>(static_cast<char*>(*ptr) - kHeaderBytes);
    h->magic = 0;
    int id = shmget(key_t(ShmKeyBase() + sh_key), 0, 0);
    if (id >= 0) shmctl(id, IPC_RMID, nullptr);
    ClearShMem(ptr);
}
