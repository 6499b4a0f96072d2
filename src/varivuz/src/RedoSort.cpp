// The multi-term posting merge and the reader's small helpers.
#include "varivuz/RedoSort.h"

#include <cstring>
#include <iostream>
#include <memory>
#include <new>

#include "varivuz/RedoPostHash.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"
#include "share/diagnostics.h"

bool RedoSort::CheckingPruning(std::uint32_t inSize, std::uint32_t& outSize) {
    std::uint32_t limit = tablesInfo ? tablesInfo->GetTablePruningSize() : 0;
    if (limit == 0) limit = DefaultPruningSize;
    if (limit < inSize) {
        outSize = limit;
        return true;
    }
    outSize = inSize;
    return false;
}

std::uint32_t RedoSort::ScanningTTF(std::uint32_t df, const char* rankInfo) {
    std::uint32_t sum = 0;
    unsigned pos = 0;
    for (std::uint32_t i = 0; i < df; ++i) {
        unsigned did, tf, stf;
        ReadPostRecord(rankInfo, pos, did, tf, stf);
        sum += tf;
    }
    return sum;
}

int RedoSort::DeleteMemoryPost(std::vector<REDOPostInfo_t>& posts) {
    for (REDOPostInfo_t& p : posts) {
        p.releaseBuffers();
        p.m_didList.clear();
    }
    posts.clear();
    return 0;
}

static void outOfMemoryLine(int line) { DiagText(DiagStream::Err) << "\tfile:RedoSort:line " << line << "(out of memory)\n"; }

int RedoSort::MergeHashSort(const std::vector<REDOPostInfo_t>& multiTerm, const bool& bLocInfo,
                            REDOPostInfo_t& postInfo, const bool& bLimitedResult) {
    const std::uint32_t totalDocSize = VadeZuvido::TotalDocSize(multiTerm);
    if (totalDocSize == 0) return 0;
    std::uint32_t hashSize = totalDocSize;
    if (bLimitedResult && hashSize > MergeLimit) hashSize = MergeLimit;

    std::unique_ptr<RedoPostHash> hash;
    try {
        hash = std::make_unique<RedoPostHash>(tablesInfo ? tablesInfo->GetIDSize() : 0, hashSize);
    } catch (...) {
        outOfMemoryLine(__LINE__);
        return -2907;
    }
    std::unique_ptr<char[]> tmpLoc;
    if (bLocInfo) {
        const std::uint64_t totalTF = VadeZuvido::TotalTFSize(multiTerm);
        tmpLoc.reset(new (std::nothrow) char[totalTF * LocationRecordSize + 1]);
        if (!tmpLoc) {
            outOfMemoryLine(__LINE__);
            return -2907;
        }
    }

    std::uint32_t mergedTF = 0;
    unsigned writeOff = 0;
    bool full = false;
    for (const REDOPostInfo_t& term : multiTerm) {
        if (full) break;
        if (term.m_totalDF == 0) continue;
        unsigned pos = 0;
        std::uint64_t startTF = 0;
        for (std::uint32_t i = 0; i < term.m_totalDF; ++i) {
            unsigned did, tf, stf;
            ReadPostRecord(term.m_postInfo, pos, did, tf, stf);
            // A record whose positions would run past the term's location
            // list means the counts are inconsistent: refuse the merge.
            if (bLocInfo && startTF + tf > term.m_totalTF) return -2906;
            if (!hash->Find(did)) {
                hash->Insert(did, tf, stf, writeOff);
                if (bLocInfo) {
                    char* dst = tmpLoc.get();
                    WritePostRecord(dst, writeOff, term.m_locInfo, static_cast<unsigned>(startTF * LocationRecordSize),
                                    tf);
                }
                mergedTF += tf;
            }
            if (bLocInfo) startTF += tf;
            if (hash->_hashcnt >= hashSize) {
                full = true;
                break;
            }
        }
    }

    postInfo.m_totalDF = hash->_hashcnt;
    postInfo.m_totalTF = mergedTF;
    char* rank = new (std::nothrow) char[std::uint64_t(postInfo.m_totalDF) * RankRecordSize + 1];
    if (!rank) return -2907;
    char* loc = nullptr;
    if (bLocInfo) {
        loc = new (std::nothrow) char[std::uint64_t(mergedTF) * LocationRecordSize + 1];
        if (!loc) {
            delete[] rank;
            return -2907;
        }
    }
    hash->Sort();
    unsigned rpos = 0, lpos = 0;
    for (std::uint32_t i = 0; i < hash->_hashcnt; ++i) {
        const RedoPostHash::DID_TABLE& e = hash->_didtable[i];
        WritePostRecord(rank, rpos, e.did, e.post->tf, e.post->stf);
        if (bLocInfo) WritePostRecord(loc, lpos, tmpLoc.get(), e.post->lpos, e.post->tf);
    }
    postInfo.m_postInfo = rank;
    postInfo.m_locInfo = loc;
    return 0;
}
