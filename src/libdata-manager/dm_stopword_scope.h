// The stop-word switch around the extraction of one flagged section: the
// data manager's stop-word set is active for the scope's lifetime and
// deactivated when it ends, on every path.
//
// The indexer's active set is process-wide state; a scope belongs to one
// data manager call and never outlives it.
#pragma once

#include "dm/data_manager.h"

class StopwordScope {
public:
    // Activates the set when `on`; status() is 0 or the activation's code,
    // and a failed activation leaves nothing to deactivate.
    StopwordScope(DataManager& dm, const std::string& sid, bool on)
        : m_dm(dm), m_status(on ? dm.activateStopword(sid) : 0), m_active(on && m_status == 0) {}
    ~StopwordScope() {
        if (m_active) m_dm.deActivateStopword();
    }
    StopwordScope(const StopwordScope&) = delete;
    StopwordScope& operator=(const StopwordScope&) = delete;

    int status() const { return m_status; }

private:
    DataManager& m_dm;
    int m_status;
    bool m_active;
};
