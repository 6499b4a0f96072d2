// The refusal of the table and index tools that change a volume's stores
// while another process has the volume open (a server, a load, another
// tool): asked once, before the tool opens the volume itself.
//
// Prints on standard output; nothing is shared between threads.
#pragma once

#include <string>

namespace valid_check {

// 1 after "ERROR(-5145): DB being used by other process" when a live
// process has the volume's environment open, or after the storage
// manager's message when that cannot be told; 0 when the volume is idle.
int refuse_busy_volume(const std::string& volume);

}  // namespace valid_check
