// Retrieval runs of the experiment tool over the open volume: one query
// with its hit count and time, a document-frequency report over tables,
// and the test-collection run, which retrieves every query of a query file
// (optionally re-weighted by the query's best categories first) and writes
// the ranked documents in the six-column run format:
//   query-number TAB "Q0" TAB document-id TAB rank TAB score TAB "QUARVEL"
// (document id: the stored value of the chosen section; rank from 1; the
// score as a stream writes a double). Query texts are taken to be in the
// console's character set.
//
// Reads and changes the process-wide engine objects (the test-collection
// run's category weights stay in the table set). Single-threaded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "varivuz/Redo.h"

// What the build's test-collection run does beyond the plain retrieval.
struct LynxBuildOptions {
    bool allTables = false;  // search every table, not "ap" and "patents"
    int personal = 0;        // 0 when alpha is 100, 1 always, -1 never
    std::string categorySection = "CAT";
    std::size_t categories = 5;
    bool querySizeLine = true;  // "Starting IR Query size:" with the node count
};
extern LynxBuildOptions lynxBuild;
// The alpha argument of the test-collection run (0 when none).
extern double redo_alpha;

class LynxRetrieval : public Redo {
public:
    LynxRetrieval() : Redo(false) {}
    int Retrieval(const std::vector<std::string>& tableList, const int& modelName, const std::string& userQuery,
                  q_rec_t& setNum);
    // Does nothing: 0.
    int FileRetrieval(const std::vector<std::string>& tableList, const int& modelName, const std::string& userQueryFile,
                      const std::string& secName, q_rec_t& setNum);
    int FreqRetrieval(const std::vector<std::string>& tblList, const std::string& SecName, const std::uint32_t& maxDF,
                      q_rec_t& setNum);
    // 0, or the code of the classification or retrieval that stopped it;
    // -1 when the result file cannot be created.
    int PlovexRetrieval(const int& modelName, const std::vector<std::string>& tableList, const std::string& queryFile,
                        const std::string& numDelimiter, const std::string& tDelimiter, const std::string& section,
                        const std::string& indexType, const std::string& outFile, const std::string& outSection);
};
