// Posting lists built and read back in tests, and the engine's process-wide
// objects set up over a test volume for as long as a fixture lives.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "reru/reru.h"
#include "support/engine_volume.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "varivuz/post_records.h"

namespace engine_test {

// One document of a posting list: its positions are word numbers in
// passage 1; tf is their number unless no positions are given.
struct Doc {
    unsigned did;
    unsigned tf = 1;
    unsigned stf = 10;
    double w = 0.0;
    std::vector<short> words = {};
};

// A list of rank records (weighted: weighted rank records), with a location
// list when `positions`. The caller releases it (releaseBuffers).
REDOPostInfo_t makeList(short tid, const std::vector<Doc>& docs, bool weighted = false, bool positions = false);
// The documents of a list (positions read when it has a location list).
std::vector<Doc> readList(const REDOPostInfo_t& list, bool weighted = false);
std::vector<unsigned> dids(const REDOPostInfo_t& list, bool weighted = false);
void release(REDOPostInfoList_t& lists);

// tablesInfo and rm over a volume, reset to null when destroyed.
class EngineGlobals {
public:
    explicit EngineGlobals(const std::string& commands);
    ~EngineGlobals();
    EngineVolume vol;
    std::unique_ptr<VadeZuvido> reg;
    // Registers the tables created since construction.
    void refresh();
};

}  // namespace engine_test
