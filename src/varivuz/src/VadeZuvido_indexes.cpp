// The section indexes the registry keeps open for the posting reader.
#include <cerrno>

#include "reru/reru.h"
#include "varivuz/VadeZuvido.h"

int VadeZuvido::KeptIndex(const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const std::string& secName,
                          int cType, Q_IDXHandler& idx, bool& absent) {
    absent = false;
    const bt_compare_t bt(cType);
    if (!bt.valid() || bt.readWrite()) return -4136;
    const auto key = std::make_tuple(table.TBLName, secName, bt.numericOrder());
    if (auto it = m_keptIndexes.find(key); it != m_keptIndexes.end()) {
        if (rm.index_files_current(table.TBLName, secName, it->second.files)) {
            idx = it->second.idx;
            return 0;
        }
        // Removed (another process dropped the table or the index) or made
        // anew: the kept handle would read what is no longer there.
        rm.CloseIndex(it->second.idx);
        m_keptIndexes.erase(it);
    }
    int rc = rm.OpenIndex(table, schema, secName, bt, idx);
    if (rc == ENOENT) {
        absent = true;
        return 0;
    }
    if (rc != 0) return rc;
    KeptIndexStore kept;
    kept.idx = idx;
    rc = rm.index_files_opened(idx, kept.files);
    if (rc != 0) {
        rm.CloseIndex(idx);
        return rc;
    }
    m_keptIndexes.emplace(key, kept);
    return 0;
}

void VadeZuvido::closeKeptIndexes(const std::string& table) {
    for (auto it = m_keptIndexes.begin(); it != m_keptIndexes.end();) {
        if (std::get<0>(it->first) == table) {
            rm.CloseIndex(it->second.idx);
            it = m_keptIndexes.erase(it);
        } else {
            ++it;
        }
    }
}
