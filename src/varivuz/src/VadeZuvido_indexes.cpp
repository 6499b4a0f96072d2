// The section indexes the registry keeps open for the posting reader, at
// most as many as the process's descriptors allow beside everything else a
// worker opens.
#include <algorithm>
#include <cerrno>

#include "reru/reru.h"
#include "share/descriptors.h"
#include "varivuz/VadeZuvido.h"

namespace {

// An open index holds one descriptor for each of its two stores.
constexpr long kDescriptorsPerIndex = 2;

// Descriptors left to the rest of the process whatever the kept indexes
// take: the stores and tables of the registry are counted when the set is
// sized, but the sockets, logs and lock files of the requests and the
// online writes (which open every section index of their table) come later.
long descriptorReserve(long limit) { return std::max(256L, limit / 4); }

}  // namespace

std::size_t VadeZuvido::keptCapacity() {
    if (m_keptCapacity >= 0) return static_cast<std::size_t>(m_keptCapacity);
    const long limit = descriptors::soft_limit();
    long used = descriptors::in_use();
    // Without a count, a quarter of the limit goes to the kept indexes.
    if (used < 0)
        used = limit - descriptorReserve(limit) - limit / 4;
    else
        used -= kDescriptorsPerIndex * static_cast<long>(m_keptIndexes.size());
    const long room = limit - used - descriptorReserve(limit);
    m_keptCapacity = room > 0 ? room / kDescriptorsPerIndex : 0;
    return static_cast<std::size_t>(m_keptCapacity);
}

void VadeZuvido::closeKept(KeptIndexes::iterator it) {
    rm.CloseIndex(it->second.idx);
    m_keptUse.erase(it->second.use);
    m_keptIndexes.erase(it);
}

int VadeZuvido::KeptIndex(const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const std::string& secName,
                          int cType, Q_IDXHandler& idx, bool& absent, bool& kept) {
    absent = false;
    kept = false;
    const bt_compare_t bt(cType);
    if (!bt.valid() || bt.readWrite()) return -4136;
    const KeptKey key = std::make_tuple(table.TBLName, secName, bt.numericOrder());
    if (auto it = m_keptIndexes.find(key); it != m_keptIndexes.end()) {
        KeptIndexStore& store = it->second;
        const bool checked = m_request != 0 && store.checkedIn == m_request;
        if (checked || rm.index_files_current(table.TBLName, secName, store.files)) {
            store.checkedIn = m_request;
            m_keptUse.splice(m_keptUse.begin(), m_keptUse, store.use);
            idx = store.idx;
            kept = true;
            return 0;
        }
        // Removed (another process dropped the table or the index) or made
        // anew: the kept handle would read what is no longer there.
        closeKept(it);
    }
    const std::size_t capacity = keptCapacity();
    while (!m_keptIndexes.empty() && m_keptIndexes.size() >= capacity) closeKept(m_keptIndexes.find(m_keptUse.back()));

    int rc = rm.OpenIndex(table, schema, secName, bt, idx);
    if (rc == -4203 && !m_keptIndexes.empty()) {
        // Short of descriptors after all (other opens of the process grew
        // since the set was sized): the kept ones go, and the set is sized
        // again at the next open.
        while (!m_keptIndexes.empty()) closeKept(m_keptIndexes.begin());
        m_keptCapacity = -1;
        rc = rm.OpenIndex(table, schema, secName, bt, idx);
    }
    if (rc == ENOENT) {
        absent = true;
        return 0;
    }
    if (rc != 0) return rc;
    // No room to keep it: the caller closes it after its read, as an index
    // opened per read.
    if (capacity == 0) return 0;
    KeptIndexStore store;
    store.idx = idx;
    rc = rm.index_files_opened(idx, store.files);
    if (rc != 0) {
        rm.CloseIndex(idx);
        return rc;
    }
    m_keptUse.push_front(key);
    store.use = m_keptUse.begin();
    store.checkedIn = m_request;  // the open read the files the path names now
    m_keptIndexes.emplace(key, store);
    kept = true;
    return 0;
}

void VadeZuvido::closeKeptIndexes(const std::string& table) {
    for (auto it = m_keptIndexes.begin(); it != m_keptIndexes.end();) {
        auto next = std::next(it);
        if (std::get<0>(it->first) == table) closeKept(it);
        it = next;
    }
}
