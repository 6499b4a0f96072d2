// Console displays of the experiment tool over the open volume: the tables
// with their sizes and sections (LynxDocument::TableList), the first hits
// of a stored set (LynxDocument::DisplaySection), the terms of one section
// index with their document frequency (ScanPostInfo::TermInfo), and the
// wall-clock stamp that times a retrieval (RedoTime).
//
// They read the process-wide engine objects (varivuz/engine_state.h) the
// tool set up. Stored values are shown in the console's character set.
// Single-threaded.
#pragma once

#include <sys/time.h>

#include <cstdint>
#include <string>

#include "varivuz/Redo.h"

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

struct RedoTime {
    struct timeval clock {};
    static RedoTime now();
    void gettime();
    // This stamp minus the other, in seconds.
    double operator-(RedoTime other) const;
};
