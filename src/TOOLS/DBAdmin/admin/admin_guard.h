// The administration tool's guards and run frame: the interrupt handler and
// its marker "_db.ctrl_c", the volume lock "_db.lock", the volume lookup in a
// schema file, the run-log records of "qdbadmin.log", the memory probe and
// the framed error exit.
//
// Process-wide state: `strDBVol` (the volume of the run) and `log_filename`,
// set once per run before the first command; the interrupt handler reads a
// copy of the marker path made by Signal(). Single-threaded tool code; the
// exits here end the process and are never called from libraries.
#pragma once

#include <string>

extern std::string strDBVol;
extern std::string log_filename;

// Installs the interrupt handler for the marker of `strDBVol`, for SIGINT,
// SIGTERM and SIGPIPE.
void Signal();

// The volume directory named in the schema file, found by a text scan of its
// lines for volume-dir="..." (lower case, double quotes, no blanks around
// the equals sign; a match inside a comment counts), so that a file that is
// not well-formed still reaches the parser that reports it. A file that
// cannot be read leaves `dir` unchanged after a message; a file without the
// text ends the run (non-zero).
void GetDBDir(const std::string& filename, std::string& dir);

// Run-log record pieces (each of four lines).
int MakeHeaderMessage(const std::string& command, const std::string& filename, std::string& headerMessage);
int MakeTailMessage(const std::string& command, const std::string& filename, const std::string& timeString,
                    std::string& tailMessage);

// Usable memory in kilobytes for a machine of `total_kb`.
int usable_memory_kb(int total_kb);
// The machine's total memory in kilobytes from /proc/meminfo: -1 when the
// figure cannot be read, -2 when the report is missing.
int GetSystemMemory();
// The memory probe: sets dMem (megabytes) and prints its banner.
void get_system_memory(double& dMem);
// The -m validation; may end the run.
void check_memory_size(const std::string& arg, double dMem, int& mem_size);

// Framed error report, then exit status -1.
[[noreturn]] void print_msg_exit(const std::string& msg);

// Creates "_db.lock" when missing (ends the run when it cannot).
void MakeLock(const std::string& dbvol);

// A shared, non-blocking record lock on the volume's "_db.lock", held while
// the object lives: refused when a server holds the volume, while runs of
// the tool pass each other.
class VolumeLock {
public:
    VolumeLock() = default;
    ~VolumeLock();
    VolumeLock(const VolumeLock&) = delete;
    VolumeLock& operator=(const VolumeLock&) = delete;
    // 0 locked; -1 missing file or lock held by a server.
    int Acquire(const std::string& dbvol);
    void Release();

private:
    int m_fd = -1;
};

// The lock test of the schema commands: ends the run (non-zero) with its
// message when the volume lock cannot be had; else keeps it in `lock`.
void ProcessingLock(const std::string& dbvol, VolumeLock& lock);
