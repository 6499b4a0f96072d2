/*
 * Encodes test documents into the engine's posting buffers and decodes them again, both through
 * RedoPostRecord, whose calls advance a running offset. It also ties the engine's global pointers
 * to a test volume: they are set on construction, replaced by a refresh and cleared on
 * destruction.
 */
#include "support/postings.h"

#include <cstring>

#include "varivuz/RedoPostRecord.h"

namespace engine_test {

REDOPostInfo_t makeList(short tid, const std::vector<Doc>& docs, bool weighted, bool positions) {
    REDOPostInfo_t p;
    p.m_TID = tid;
    p.m_totalDF = static_cast<std::uint32_t>(docs.size());
    unsigned locs = 0;
    // Given words decide the frequency and override tf; the buffer size and the records below use
    // the same rule.
    for (const Doc& d : docs) locs += d.words.empty() ? d.tf : static_cast<unsigned>(d.words.size());
    p.m_totalTF = locs;
    // 20 bytes per document hold three 4-byte numbers and an 8-byte weight. The extra byte keeps
    // the buffer non-empty for an empty list.
    p.m_postInfo = new char[docs.size() * 20 + 1];
    unsigned pos = 0, lpos = 0;
    if (positions) p.m_locInfo = new char[locs * 4 + 1];
    for (const Doc& d : docs) {
        const unsigned tf = d.words.empty() ? d.tf : static_cast<unsigned>(d.words.size());
        if (weighted)
            RedoPostRecord::WritePostRecord(p.m_postInfo, pos, d.did, d.w, tf, d.stf);
        else
            RedoPostRecord::WritePostRecord(p.m_postInfo, pos, d.did, tf, d.stf);
        if (positions) {
            std::vector<REDOLastInfo_t> at;
            // Without words the positions are made up as 1 to tf, so tf 3 gives words 1, 2, 3 of
            // passage 1.
            for (unsigned i = 0; i < tf; ++i) at.emplace_back(1, d.words.empty() ? short(i + 1) : d.words[i]);
            RedoPostRecord::WritePostRecord(p.m_locInfo, lpos, at);
        }
    }
    return p;
}

// The flag must match the one the list was built with, since nothing here detects the record
// layout.
std::vector<Doc> readList(const REDOPostInfo_t& list, bool weighted) {
    std::vector<Doc> out;
    // lpos runs on across documents, as their locations lie back to back; each document's tf tells
    // how many belong to it.
    unsigned pos = 0, lpos = 0;
    for (std::uint32_t i = 0; i < list.m_totalDF; ++i) {
        Doc d{0};
        if (weighted)
            RedoPostRecord::ReadPostRecord(list.m_postInfo, pos, d.did, d.w, d.tf, d.stf);
        else
            RedoPostRecord::ReadPostRecord(list.m_postInfo, pos, d.did, d.tf, d.stf);
        if (list.m_locInfo)
            for (unsigned k = 0; k < d.tf; ++k) {
                short psg, word;
                RedoPostRecord::ReadPostRecord(list.m_locInfo, lpos, psg, word);
                d.words.push_back(word);
            }
        out.push_back(d);
    }
    return out;
}

std::vector<unsigned> dids(const REDOPostInfo_t& list, bool weighted) {
    std::vector<unsigned> out;
    for (const Doc& d : readList(list, weighted)) out.push_back(d.did);
    return out;
}

void release(REDOPostInfoList_t& lists) {
    // Buffers are released explicitly before the entries are dropped.
    for (REDOPostInfo_t& p : lists) p.releaseBuffers();
    lists.clear();
}

EngineGlobals::EngineGlobals(const std::string& commands) : vol(commands) { refresh(); }

void EngineGlobals::refresh() {
    // Cleared before the old registry is replaced, so the global does not point at a freed one.
    // Registry pointers a test saved earlier become invalid.
    tablesInfo = nullptr;
    reg = std::make_unique<VadeZuvido>(vol.rm());
    tablesInfo = reg.get();
    rm = &vol.rm();
}

// This body runs before the members are destroyed, so the globals are null by the time the
// registry and volume go.
EngineGlobals::~EngineGlobals() {
    tablesInfo = nullptr;
    rm = nullptr;
}

}  // namespace engine_test
