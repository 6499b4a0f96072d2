// The multi-term posting merge and the reader's small helpers.
#include "varivuz/RedoSort.h"

#include "share/cpu_features.h"

#include <algorithm>
#include <cstring>
#include <functional>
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

namespace {

// The merge of uncapped term lists by walking them side by side: each list
// is in ascending document order as stored, so the smallest head document
// is the next of the result, taken from the first term (in list order)
// that holds it, as the hash merge takes it. 1 when a list is not strictly
// ascending (a damaged store): the hash merge then does the work. Else 0,
// -2906 (positions past a list's end) or -2907.
int mergeAscending(const std::vector<REDOPostInfo_t>& multiTerm, bool bLocInfo, std::uint32_t totalDocSize,
                   REDOPostInfo_t& postInfo) {
    struct Head {
        std::uint32_t did, term;
        bool operator>(const Head& o) const { return did != o.did ? did > o.did : term > o.term; }
    };
    struct Walk {
        unsigned pos = 0;
        std::uint32_t i = 0;
        std::uint64_t loc = 0;  // location index of the current record
        unsigned did = 0, tf = 0, stf = 0;
    };
    std::vector<Walk> walks(multiTerm.size());
    std::vector<Head> heap;
    heap.reserve(multiTerm.size());
    const auto read = [&](std::uint32_t t) {
        Walk& w = walks[t];
        RedoPostRecord::ReadPostRecord(multiTerm[t].m_postInfo, w.pos, w.did, w.tf, w.stf);
    };
    for (std::uint32_t t = 0; t < multiTerm.size(); ++t)
        if (multiTerm[t].m_totalDF != 0) {
            read(t);
            heap.push_back({walks[t].did, t});
        }
    const auto later = std::greater<Head>();
    std::make_heap(heap.begin(), heap.end(), later);
    // The top replaced by the next head of its list, sifted down once (a
    // pop and a push would sift twice).
    const auto replaceTop = [&](Head h) {
        std::size_t i = 0;
        const std::size_t n = heap.size();
        for (;;) {
            std::size_t c = 2 * i + 1;
            if (c >= n) break;
            if (c + 1 < n && heap[c] > heap[c + 1]) ++c;
            if (!(h > heap[c])) break;
            heap[i] = heap[c];
            i = c;
        }
        heap[i] = h;
    };
    const std::uint64_t totalTF = bLocInfo ? VadeZuvido::TotalTFSize(multiTerm) : 0;
    std::unique_ptr<char[]> rank(new (std::nothrow) char[std::uint64_t(totalDocSize) * RedoPostRecord::RankRecordSize + 1]);
    std::unique_ptr<char[]> loc;
    if (bLocInfo) loc.reset(new (std::nothrow) char[totalTF * RedoPostRecord::LocationRecordSize + 1]);
    if (!rank || (bLocInfo && !loc)) return -2907;
    unsigned rpos = 0, lpos = 0;
    std::uint32_t kept = 0, mergedTF = 0;
    bool any = false;
    std::uint32_t last = 0;
    while (!heap.empty()) {
        const Head h = heap.front();
        const REDOPostInfo_t& term = multiTerm[h.term];
        Walk& w = walks[h.term];
        if (bLocInfo && w.loc + w.tf > term.m_totalTF) return -2906;
        if (!any || h.did != last) {
            char* r = rank.get();
            RedoPostRecord::WritePostRecord(r, rpos, w.did, w.tf, w.stf);
            if (bLocInfo) {
                char* l = loc.get();
                RedoPostRecord::WritePostRecord(l, lpos, term.m_locInfo,
                                                static_cast<unsigned>(w.loc * RedoPostRecord::LocationRecordSize), w.tf);
            }
            mergedTF += w.tf;
            ++kept;
            any = true;
            last = h.did;
        }
        w.loc += w.tf;
        if (++w.i < term.m_totalDF) {
            const unsigned before = w.did;
            read(h.term);
            if (w.did <= before) return 1;
            replaceTop({w.did, h.term});
        } else {
            std::pop_heap(heap.begin(), heap.end(), later);
            heap.pop_back();
        }
    }
    postInfo.m_totalDF = kept;
    postInfo.m_totalTF = mergedTF;
    postInfo.m_postInfo = rank.release();
    postInfo.m_locInfo = bLocInfo ? loc.release() : nullptr;
    return 0;
}

// A kept record of the bitmap merge.
struct First {
    std::uint32_t did, tf, stf, term;
    std::uint64_t loc;  // location index of the record in its term's list
};

// order[p] = the index in `firsts` of the p-th kept document in id order;
// below[k] the kept documents in the bitmap's words before k.
[[gnu::always_inline]] inline void rankKept(const std::vector<std::uint64_t>& seen, const std::vector<First>& firsts,
                                            std::vector<std::uint32_t>& below, std::vector<std::uint32_t>& order) {
    std::uint32_t count = 0;
    for (std::size_t k = 0; k < seen.size(); ++k) {
        below[k] = count;
        count += static_cast<std::uint32_t>(__builtin_popcountll(seen[k]));
    }
    for (std::uint32_t i = 0; i < firsts.size(); ++i) {
        const std::uint32_t did = firsts[i].did;
        const std::uint64_t lower = seen[did >> 6] & ((std::uint64_t(1) << (did & 63)) - 1);
        order[below[did >> 6] + static_cast<std::uint32_t>(__builtin_popcountll(lower))] = i;
    }
}

// The same with the processor's population count where it has one (the
// portable count is a library call per word).
#if defined(__x86_64__)
__attribute__((target("popcnt"))) void rankKeptPopcnt(const std::vector<std::uint64_t>& seen,
                                                       const std::vector<First>& firsts,
                                                       std::vector<std::uint32_t>& below,
                                                       std::vector<std::uint32_t>& order) {
    rankKept(seen, firsts, below, order);
}
#endif

void rankKeptHere(const std::vector<std::uint64_t>& seen, const std::vector<First>& firsts,
                    std::vector<std::uint32_t>& below, std::vector<std::uint32_t>& order) {
#if defined(__x86_64__)
    if (CpuHasPopcnt()) return rankKeptPopcnt(seen, firsts, below, order);
#endif
    rankKept(seen, firsts, below, order);
}

// The merge of uncapped term lists through a bitmap of their document ids:
// a walk of the terms in list order keeps the first record of each
// document, as the hash merge keeps it, and the bitmap's running counts
// give each kept record its place in ascending document order, so neither
// a hash nor a sort nor a heap is needed. The lists may be in any order.
// 1 when the ids span too wide a range for a bitmap (or one exceeds the
// lists' last ids, which an ascending list cannot): the caller merges
// otherwise. Else 0, -2906 (positions past a list's end) or -2907.
int mergeByBitmap(const std::vector<REDOPostInfo_t>& multiTerm, bool bLocInfo, std::uint32_t totalDocSize,
                  REDOPostInfo_t& postInfo) {
    constexpr unsigned W = RedoPostRecord::RankRecordSize;
    std::uint32_t maxDid = 0;
    for (const REDOPostInfo_t& term : multiTerm) {
        if (term.m_totalDF == 0) continue;
        std::uint32_t last;
        std::memcpy(&last, term.m_postInfo + std::size_t(term.m_totalDF - 1) * W, sizeof last);
        maxDid = std::max(maxDid, last);
    }
    const std::size_t words = std::size_t(maxDid) / 64 + 1;
    // The bitmap and its counts are read whole: not for ids spread far
    // wider than the postings are many.
    if (words > std::size_t(totalDocSize) * 4 + 1024) return 1;
    std::vector<std::uint64_t> seen;
    std::vector<First> firsts;
    try {
        seen.assign(words, 0);
        firsts.reserve(totalDocSize);
    } catch (const std::bad_alloc&) {
        return -2907;
    }
    for (std::uint32_t t = 0; t < multiTerm.size(); ++t) {
        const REDOPostInfo_t& term = multiTerm[t];
        const char* b = term.m_postInfo;
        std::uint64_t loc = 0;
        for (std::uint32_t i = 0; i < term.m_totalDF; ++i, b += W) {
            std::uint32_t f[3];
            std::memcpy(f, b, sizeof f);
            if (bLocInfo && loc + f[1] > term.m_totalTF) return -2906;
            if (f[0] > maxDid) return 1;
            std::uint64_t& word = seen[f[0] >> 6];
            const std::uint64_t bit = std::uint64_t(1) << (f[0] & 63);
            if ((word & bit) == 0) {
                word |= bit;
                firsts.push_back({f[0], f[1], f[2], t, loc});
            }
            loc += f[1];
        }
    }
    std::vector<std::uint32_t> below;
    std::vector<std::uint32_t> order;
    try {
        below.resize(words);
        order.resize(firsts.size());
    } catch (const std::bad_alloc&) {
        return -2907;
    }
    rankKeptHere(seen, firsts, below, order);
    std::uint64_t mergedTF = 0;
    for (const First& f : firsts) mergedTF += f.tf;
    std::unique_ptr<char[]> rank(new (std::nothrow) char[std::uint64_t(firsts.size()) * W + 1]);
    std::unique_ptr<char[]> loc;
    if (bLocInfo) loc.reset(new (std::nothrow) char[mergedTF * RedoPostRecord::LocationRecordSize + 1]);
    if (!rank || (bLocInfo && !loc)) return -2907;
    unsigned rpos = 0, lpos = 0;
    char* r = rank.get();
    char* l = loc.get();
    for (const std::uint32_t i : order) {
        const First& f = firsts[i];
        RedoPostRecord::WritePostRecord(r, rpos, f.did, f.tf, f.stf);
        if (bLocInfo)
            RedoPostRecord::WritePostRecord(l, lpos, multiTerm[f.term].m_locInfo,
                                            static_cast<unsigned>(f.loc * RedoPostRecord::LocationRecordSize), f.tf);
    }
    postInfo.m_totalDF = static_cast<std::uint32_t>(firsts.size());
    postInfo.m_totalTF = static_cast<std::uint32_t>(mergedTF);
    postInfo.m_postInfo = rank.release();
    postInfo.m_locInfo = bLocInfo ? loc.release() : nullptr;
    return 0;
}

}  // namespace

int RedoSort::MergeHashSort(const std::vector<REDOPostInfo_t>& multiTerm, const bool& bLocInfo,
                            REDOPostInfo_t& postInfo, const bool& bLimitedResult) {
    const std::uint32_t totalDocSize = VadeZuvido::TotalDocSize(multiTerm);
    if (totalDocSize == 0) return 0;
    std::uint32_t hashSize = totalDocSize;
    if (bLimitedResult && hashSize > MergeLimit) hashSize = MergeLimit;
    // Without a cap every posting is read whatever the order of the work,
    // and the lists' own order makes the result without a hash or a sort.
    if (hashSize == totalDocSize && tablesInfo != nullptr && tablesInfo->GetIDSize() != 0) {
        int rc = mergeByBitmap(multiTerm, bLocInfo, totalDocSize, postInfo);
        if (rc == 1) rc = mergeAscending(multiTerm, bLocInfo, totalDocSize, postInfo);
        if (rc != 1) return rc;
    }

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
