// Spill files of the bulk index builder: the term map of a section pass
// written out when the in-memory postings reach the memory budget, read back
// by the merge at the end of the pass.
//
// Name: <volume>/idx_cache/<table>.<section>.<pid>_<n>.gz (n = 1, 2, ... per
// pass; the process id keeps cooperating processes apart). A gzip stream
// (level 6) of term records in ascending unsigned byte order of the terms,
// each term once, little-endian:
//   i32 iLen (1..255), iLen bytes term, u32 df, u32 ttf, u32 post_size
//   (= df * 12), df entries {u32 did, u32 tf, u32 stf}, i32 loc flag (1 or
//   0), and with the flag: u32 loc_size (= ttf * 4), ttf entries {i16 psg,
//   i16 word}.
// No header or trailer beyond gzip's own; every record of a file carries the
// same loc flag. Files live only between their spill and the merge of their
// pass, on the machine that wrote them.
//
// A SpillCursor reads one file; it and its buffers belong to the merge.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "qsm/locinfo_t.h"
#include "qsm/rankinfo_t.h"

// The bytes of one term record.
std::string spill_record(const std::string& term, const std::vector<rankinfo_t>& ranks,
                         const std::vector<locinfo_t>& locs, std::uint32_t ttf, bool withLoc);

// The spill file name of pass spill n.
std::string spill_file_name(const std::string& dir, const std::string& table, const std::string& section, int pid,
                            unsigned n);

class SpillCursor {
public:
    SpillCursor() = default;
    ~SpillCursor();
    SpillCursor(const SpillCursor&) = delete;
    SpillCursor& operator=(const SpillCursor&) = delete;

    // 0, or -5600 when the file cannot be opened.
    int open(const std::string& path, bool withLoc, std::uint32_t maxDf);
    // Reads the next record when the current one was consumed: 0 (a record,
    // or the end: exhausted()), or -5312 when the file is cut short, damaged
    // or out of order, or holds a record unlike what its pass wrote.
    int read();
    bool exhausted() const { return done_; }
    void consume() { merged_ = true; }

    std::string term;
    std::uint32_t df = 0, ttf = 0;
    std::vector<rankinfo_t> ranks;
    std::vector<locinfo_t> locs;

private:
    bool bytes(void* out, std::size_t n, bool& clean_end);
    gzFile gz_ = nullptr;
    bool withLoc_ = false;
    std::uint32_t maxDf_ = 0;
    bool merged_ = true;
    bool done_ = false;
};
