/*
 * Fetches section values hit by hit: table() sets the current table, and value() then reads from
 * it, so a successful table() must come first.
 */
#include "hit_section_reader.h"

#include "reru/reru.h"
#include "varivuz/VadeZuvido.h"
#include "varivuz/engine_state.h"

int HitSectionReader::table(short tid) {
    if (looked_ && tid == tid_) return 0;
    const int rc = tablesInfo->FindTable(tid, table_, schema_, xml_);
    if (rc != 0) {
        // The failed lookup may have touched the cached handle, so even the earlier id is looked
        // up again.
        looked_ = false;
        return rc;
    }
    looked_ = true;
    tid_ = tid;
    return 0;
}

int HitSectionReader::value(q_rec_t did, const std::string& section, std::string& out, bool& fromMemory) {
    fromMemory = redo_.FindMemorySection(table_, section, did, out) == 0;
    if (fromMemory) return 0;
    section_t s;
    const int rc = rm->ReadSection(nullptr, table_, schema_, did, section, s);
    if (rc != 0) return rc;
    out = s.secVal;
    return 0;
}

// Bytes outside A to Z, including those of multibyte characters, stay as they are.
void lower_ascii(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}
