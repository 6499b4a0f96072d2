// The postings of a query term as the engine carries them: one buffer of
// document records and one of term positions per term and table.
//
// Record layouts (packed, native little-endian, doubles IEEE 754 binary64;
// the 8-byte weight at byte 4 is read and written unaligned):
//   rank record           12 bytes: document id u32 | tf u32 | section term count u32
//                                   (the layout of rankinfo_t)
//   weighted rank record  20 bytes: document id u32 | weight f64 (bytes 4-11) | tf u32 | stf u32
//   stored-weight record  12 bytes: document id u32 | weight f64 (bytes 4-11)
//   location record        4 bytes: passage number i16 | word number i16 (the layout of locinfo_t)
// A posting list holds one record per document in ascending document id
// order; its location list holds, record by record, as many location
// records as the record's term frequency.
//
// Ownership: the buffers of a REDOPostInfo_t are plain `new char[]` blocks.
// Copies of the record share them; the holder of a list releases them once,
// explicitly (releaseBuffers, which the DeleteMemoryPost operations call),
// and neither the destructor nor clear() frees them. Nothing here is
// shared between threads beyond what the holder hands over.
#pragma once

#include <cstdint>
#include <vector>

struct REDOPostInfo_t {
    std::uint32_t m_totalDF = 0;  // records in m_postInfo
    std::uint32_t m_totalTF = 0;  // total term frequency; location records when positions are read
    char* m_postInfo = nullptr;
    char* m_locInfo = nullptr;  // none when positions were not read
    std::int16_t m_TID = 0;
    // 0: rank or weighted rank records (fixed by the operation that made
    // them); 2: stored-weight records of the summary store.
    std::int16_t m_postingType = 0;
    std::uint32_t m_unpruningTotalDF = 0;  // document frequency before pruning, else 0
    std::vector<std::uint32_t> m_didList;

    void clear() {
        m_totalDF = m_totalTF = m_unpruningTotalDF = 0;
        m_TID = m_postingType = 0;
        m_postInfo = m_locInfo = nullptr;
    }
    // Frees both buffers and forgets them; copies still holding them must
    // not be read afterwards.
    void releaseBuffers() {
        delete[] m_postInfo;
        delete[] m_locInfo;
        m_postInfo = m_locInfo = nullptr;
    }
};

// The engine's posting lists of one term or operand, one per table in
// table order.
typedef std::vector<REDOPostInfo_t> REDOPostInfoList_t;

// One term position held in memory (a proximity match before it is written
// out as a location record).
struct REDOLastInfo_t {
    std::int16_t psgNum = 0;
    std::int16_t wordNum = 0;

    REDOLastInfo_t() = default;
    REDOLastInfo_t(std::int16_t psg, std::int16_t word) : psgNum(psg), wordNum(word) {}
    void clear() { psgNum = wordNum = 0; }
};

// One operand or intermediate result of a vector model. Copies share the
// buffers of their posting lists; the owning model releases them once.
struct REDOVector_t {
    double m_IDF = 0.0;
    bool m_bLocInfo = false;
    std::uint32_t m_docSize = 0;
    std::int16_t m_SID = 0;
    bool m_filteringMode = false;
    double m_termLengWeight = 0.0;
    bool m_userWeightSec = false;
    double m_userWeight = 0.0;
    std::vector<REDOPostInfo_t> m_postInfoList;

    REDOVector_t() = default;
    REDOVector_t(double idf, const std::vector<REDOPostInfo_t>& posts) : m_IDF(idf), m_postInfoList(posts) {}
    void clear() { *this = REDOVector_t(); }
};
