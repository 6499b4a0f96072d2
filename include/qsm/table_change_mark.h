// Reading a volume's table-change mark (qsm.h, QSM_TABLE_CHANGE_FILE) once
// per request without opening the file each time, and mostly without
// looking at it at all: the reader keeps the mark file's descriptor and the
// mark it read, and an inotify instance of its own process that watches the
// mark file (its writes, its links) and the volume directory (an entry of
// the mark's name made, removed or renamed; the directory itself removed
// or moved). While the instance reports nothing, the mark read last is the
// mark: a writer's pwrite, truncate, unlink or rename has queued its event
// before it returns, so a read that finds the queue empty comes after no
// change. Any event of the mark (or a queue that overflowed) makes the
// reader look again as it always did: the path's stat settles whether the
// kept file is still the one the path names, re-opening when not, and a
// pread of the kept descriptor gives the mark. The watches are set before
// that look, so a change made during it is reported to the next read.
// Where no instance can be had (the system's limit reached) every read
// looks at the file.
//
// Owns its descriptors (closed by close() and the destructor). One thread
// uses a reader. The instance belongs to the process that made it: a reader
// used in a forked child makes one of its own, since two processes reading
// one queue would each take events the other needed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace qsm_mark {

class TableChangeMarkReader {
public:
    TableChangeMarkReader() = default;
    ~TableChangeMarkReader() { close(); }
    TableChangeMarkReader(const TableChangeMarkReader&) = delete;
    TableChangeMarkReader& operator=(const TableChangeMarkReader&) = delete;

    // The mark of the volume directory `dir`, as qsm_m::TablesChangeMark
    // gives it: 0 when there is no mark. A reader follows one directory; a
    // different `dir` re-opens.
    std::uint64_t read(const std::string& dir);
    void close();

private:
    // Whether the watches reported nothing of the mark since they were set.
    bool unchanged();
    // Sets the watches of `dir` in this process's instance: false when they
    // cannot be had, and every read then looks at the file.
    bool watch(const std::string& dir);
    std::uint64_t look(const std::string& dir);
    void closeFile();

    int fd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::string path_;

    int notify_ = -1;      // the inotify instance, of process owner_
    pid_t owner_ = 0;
    int dirWatch_ = -1;    // the volume directory's watch
    int fileWatch_ = -1;   // the mark file's watch (-1: no file when set)
    bool watching_ = false;  // both watches set, and nothing reported since the last look
    std::string dir_;      // the directory the watches and mark_ are of
    std::uint64_t mark_ = 0;
};

}  // namespace qsm_mark
