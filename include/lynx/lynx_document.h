// Console displays of the experiment tool over the open volume: the tables
// with their sizes and sections (LynxDocument::TableList), the first hits
// of a stored set (LynxDocument::DisplaySection), the terms of one section
// index with their document frequency (ScanPostInfo::TermInfo) over the
// term walk it shares with the summary build (WalkTermLengths), and the
// wall-clock stamp that times a retrieval (RedoTime).
//
// They read the process-wide engine objects (varivuz/engine_state.h) the
// tool set up. Stored values are shown in the console's character set.
// Single-threaded.
#pragma once

#include <db.h>
#include <sys/time.h>

#include <cstdint>
#include <functional>
#include <string>

#include "qsm/postsize_t.h"
#include "varivuz/Redo.h"

class qsm_m;

class LynxDocument : public Redo {
public:
    LynxDocument() : Redo(false) {}
    int TableList();
    int DisplayTable(const std::string& TBLName);
    // The first ten documents of the set with the value of one section: 0,
    // or the listing's code (nothing printed then).
    int DisplaySection(const q_rec_t& setNum, const std::string& secName);
};

class ScanPostInfo {
public:
    // Prints "term\tDF\tdf\tTTF\tttf" for every term with df >= maxDF: 0;
    // the table lookup's code; 1 after an index or cursor failure.
    int TermInfo(const std::string& TBLName, const std::string& SecName, std::uint32_t maxDF);
};

// Walks the terms of an index cursor in key order with their posting
// lengths (fetch_length, which leaves the cursor on the term), handing each
// to `each` until it answers false. 0 at the end of the index or when
// `each` stopped the walk; else the failing code, its Berkeley DB text
// printed, `at_length` set when reading a term's lengths failed.
int WalkTermLengths(qsm_m& q, DBC* cursor, const std::function<bool(const std::string&, const postsize_t&)>& each,
                    bool& at_length);

// The stopwatch has its own namespace: the engine's user-query recorder
// names its time key RedoTime too, and the tool links both.
namespace lynx {

struct RedoTime {
    struct timeval clock {};
    static RedoTime now();
    void gettime();
    // This stamp minus the other, in seconds.
    double operator-(RedoTime other) const;
};

}  // namespace lynx
