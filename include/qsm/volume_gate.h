// The open/close gate of one volume held for a whole run: the environment
// tools hold it while they recover, reset or remove a volume's files, so
// that no process opens or closes the volume meanwhile, and learn when they
// take it whether a live process has the environment open.
//
// The object owns its hold on the gate and lets it go when it is destroyed
// or left. The gate also serialises the threads of this process: while it
// is held, an open, close, creation, removal or recovery of a volume through
// a qsm_m of the same thread fails (-4003 and its kin) instead of waiting
// for itself, and one of another thread waits until the gate is left.
#pragma once

#include <memory>
#include <string>

namespace qsm_internal {
class Gate;
}

class qsm_volume_gate {
public:
    qsm_volume_gate();
    ~qsm_volume_gate();
    qsm_volume_gate(const qsm_volume_gate&) = delete;
    qsm_volume_gate& operator=(const qsm_volume_gate&) = delete;

    // Takes the gate of the volume (waiting while another process opens or
    // closes it): 0 with `in_use` telling whether a live process has the
    // environment open; -4312 when the directory does not resolve, -4003
    // when the attach lock cannot be taken. A gate already held is left
    // first.
    int enter(const std::string& dir, bool& in_use);
    // Lets the gate go; nothing when it is not held.
    void leave();
    bool held() const;

private:
    std::unique_ptr<qsm_internal::Gate> gate_;
};
