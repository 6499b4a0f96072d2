// Guard files, run log, memory probe and framed exit of the administration
// tool (see admin_guard.h).
#include "admin_guard.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <unistd.h>

#include "share/Conversion.h"
#include "share/file_util.h"
#include "share/quarvel_error.h"
#include "share/stopwatch.h"

std::string strDBVol;
std::string log_filename;

namespace {

// The handler may use only what was prepared before the signal came.
char g_marker_path[4096] = "/_db.ctrl_c";

// SIGTERM and SIGPIPE (an output pipe closed) cut a run short as Ctrl-C
// does, so they leave the same marker: the run may have changed the volume
// half-way.
void SigCatch(int) {
    signal(SIGINT, SIG_IGN);
    signal(SIGTERM, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    int fd = open(g_marker_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        static const char msg[] = "Failed to create ctrl-c file\n";
        (void)!write(1, msg, sizeof msg - 1);
        _exit(1);
    }
    static const char text[] = "Ctrl-C's been pushed";
    (void)!write(fd, text, sizeof text - 1);
    close(fd);
    (void)!write(1, "\n", 1);
    // Only this process ends: the rest of its process group (a shell
    // pipeline, a test runner) is not the tool's to stop.
    _exit(255);
}

const std::string kHashLine(57, '#');
const std::string kDashLine(57, '-');

// A line this long ends the scan as if the file ended there.
constexpr std::size_t kMaxScanLine = 999999;

}  // namespace

void Signal() {
    std::string path = strDBVol + "/_db.ctrl_c";
    if (path.size() < sizeof g_marker_path) std::memcpy(g_marker_path, path.c_str(), path.size() + 1);
    signal(SIGINT, SigCatch);
    signal(SIGTERM, SigCatch);
    signal(SIGPIPE, SigCatch);
}

void GetDBDir(const std::string& filename, std::string& dir) {
    std::ifstream in(filename);
    if (!in) {
        std::cout << "file[" << dir << ":" << filename << "] open failed....\n" << std::endl;
        return;
    }
    // A plain text scan, not a parse: the volume is needed before the
    // command's own parser runs, and that parser is the one that reports a
    // file that is not well-formed. Only the lower-case, double-quoted
    // spelling is found.
    static const std::string kKey = "volume-dir=\"";
    std::string line;
    while (std::getline(in, line) && line.size() <= kMaxScanLine) {
        const std::size_t at = line.find(kKey);
        if (at == std::string::npos) continue;
        const std::size_t from = at + kKey.size();
        const std::size_t to = line.find('"', from);
        dir = line.substr(from, to == std::string::npos ? std::string::npos : to - from);
        return;
    }
    std::cout << "ERROR : volume directory was not found in file [" << filename << "]\n\n" << std::endl;
    std::exit(-1);
}

int MakeHeaderMessage(const std::string& command, const std::string& filename, std::string& headerMessage) {
    headerMessage = kHashLine + "\n" + "[ " + UserTime::GetCurrentTime() + " ]\n" + command + "(" + filename + ")\n" +
                    kHashLine + "\n";
    return 0;
}

int MakeTailMessage(const std::string& command, const std::string& filename, const std::string& timeString,
                    std::string& tailMessage) {
    tailMessage = kDashLine + "\n" + " " + command + "(" + filename + ") = " + timeString + "\n" + "[ " +
                  UserTime::GetCurrentTime() + " ] Finish Time\n" + kDashLine + "\n";
    return 0;
}

int usable_memory_kb(int total_kb) {
    // 200 MB stay with the system on a machine that has more than that;
    // above 2 GB the budget is capped.
    if (total_kb >= 2097152) return 1892352;
    if (total_kb > 204800) return total_kb - 204800;
    return total_kb;
}

int GetSystemMemory() {
    std::ifstream in("/proc/meminfo");
    if (!in) return -2;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("MemTotal:", 0) != 0) continue;
        const char* p = line.c_str() + 9;
        char* end = nullptr;
        errno = 0;
        long v = std::strtol(p, &end, 10);
        if (end == p || errno != 0 || v < 0) return -1;
        return v > 0x7fffffffL ? 0x7fffffff : static_cast<int>(v);
    }
    return -1;
}

void get_system_memory(double& dMem) {
    dMem = 0;
    int total = GetSystemMemory();
    if (total == -2) {
        std::cout << "The OS of this machine may be not Linux. " << std::endl;
        std::cout << "Can't read memory information of this system" << std::endl;
        std::cout << "QUARVEL automatically set default memory to 1.8G" << std::endl;
        dMem = 1892352 / 1024;
        return;
    }
    if (total == -1) {
        std::cout << "Can't read memory information ... " << std::endl;
        std::cout << "QUARVEL is exited ..." << std::endl;
        std::exit(-1);
    }
    dMem = usable_memory_kb(total) / 1024.0;
    std::cout << std::endl;
    std::cout << std::string(78, '=') << std::endl;
    std::cout << " When used memory reaches '" << dMem << "' (MB), QUARVEL flushes the memory in this machine. "
              << std::endl;
    std::cout << std::string(78, '=') << std::endl;
    std::cout << std::endl;
}

void check_memory_size(const std::string& arg, double dMem, int& mem_size) {
    mem_size = Conversion::StrToInt(arg);
    if (mem_size > dMem) {
        std::cout << ":: WARNING - MEMORY SIZE OVER, the available maximum memory size is " << dMem
                  << "MB :: " << std::endl;
        std::cout << "Will you continue( y or n)?: " << std::flush;
        char answer = 0;
        if ((std::cin >> answer) && (answer == 'y' || answer == 'Y')) {
            std::cout << std::endl
                      << "\t:: Memory size will be reset to default memory size. :: " << std::endl
                      << std::endl;
            mem_size = static_cast<int>(dMem);
        } else {
            std::cout << std::endl << "QUARVEL is exited by user's request." << std::endl;
            std::exit(0);
        }
    }
    if (mem_size <= 199) {
        std::cout << ":: WARNING - MEMORY SIZE VIOLATION, The correct range must be more than 200MB ~ " << dMem
                  << " MB :: " << std::endl;
        std::exit(-1);
    }
}

void print_msg_exit(const std::string& msg) {
    QuarvelError::PrintTitle("QUARVEL DB-Admin", "#");
    QuarvelError::PrintError(msg);
    QuarvelError::PrintRepeatMsg("#", 80);
    std::exit(-1);
}

void MakeLock(const std::string& dbvol) {
    std::string path = dbvol + "/_db.lock";
    FileUtil fu;
    if (fu.IsExist(path)) {
        std::cout << "lock file previously existed" << std::endl;
        return;
    }
    if (fu.WriteFile(path, "LOCKFILE : for creating database schemas") != 0) {
        std::cout << "Failed to create lock file" << std::endl;
        std::exit(-1);
    }
    std::cout << "lock file created" << std::endl;
}

VolumeLock::~VolumeLock() { Release(); }

int VolumeLock::Acquire(const std::string& dbvol) {
    Release();
    std::string path = dbvol + "/_db.lock";
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return -1;
    if (quarvel_read_lock(fd, 0, SEEK_SET, 0) != 0) {
        close(fd);
        return -1;
    }
    m_fd = fd;
    return 0;
}

void VolumeLock::Release() {
    if (m_fd < 0) return;
    quarvel_un_lock(m_fd, 0, SEEK_SET, 0);
    close(m_fd);
    m_fd = -1;
}

void ProcessingLock(const std::string& dbvol, VolumeLock& lock) {
    if (lock.Acquire(dbvol) != 0) {
        std::cout << "Failed to get lock on " << dbvol << "/_db.lock" << std::endl;
        std::cout << "Please Exit Your Server ... " << std::endl;
        std::exit(-1);
    }
}
