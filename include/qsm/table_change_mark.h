// Reading a volume's table-change mark (qsm.h, QSM_TABLE_CHANGE_FILE) once
// per request without opening the file each time: the reader keeps the mark
// file's descriptor and re-opens only when the path names another file (the
// file removed, or removed and made again). Writers change the mark in place
// (pwrite of the 8 bytes under an flock), so a pread on the kept descriptor
// sees each write as an open of the path would; the path's stat settles
// whether the kept file is still the one the path names.
//
// Owns its descriptor (closed by close() and the destructor). One thread
// uses a reader; a descriptor inherited over fork() is harmless (pread
// keeps no offset), but each process should own its reader.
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
    int fd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
    std::string path_;
};

}  // namespace qsm_mark
