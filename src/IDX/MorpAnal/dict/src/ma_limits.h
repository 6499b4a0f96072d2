// Capacity limits of the analyser and the count of readings they cut.
//
// The analyser works in fixed tables (dictionary results, compound-noun
// vertices, analyses, index words ...). When one is full, what does not fit
// is left out, never silently: every cut adds one to the limit's counter,
// so that a run can tell how often real text meets each limit. Counters are
// process-global like the rest of the analyser (one word at a time, one
// thread); they only grow until MaResetCuts.
#pragma once

#include <cstdint>

enum MaLimit {
    kLimDicResults,    // results of one main or user dictionary search (100)
    kLimNounCodes,     // noun codes of one entry (19)
    kLimJeResults,     // results of one particle, ending or auxiliary search (128)
    kLimCnVertices,    // candidate nouns of one compound-noun decomposition (100)
    kLimCnSuccessors,  // successors of one candidate (19)
    kLimCnStack,       // pending entries of the decomposition walk (100)
    kLimCnStop,        // the decomposition's stop after 50 analyses
    kLimCnContent,     // analyses or morphemes of one compound-noun entry (100)
    kLimAnalyses,      // analyses of one word (100)
    kLimMorphemes,     // morphemes of one analysis (100)
    kLimSelected,      // selected morphemes of one analysis (50)
    kLimColumns,       // combination columns of the index-word selection (100)
    kLimIndexWords,    // index words of one word (255)
    kLimCount
};

void MaCountCut(MaLimit which);
uint64_t MaCuts(MaLimit which);
void MaResetCuts();
const char* MaLimitName(MaLimit which);
