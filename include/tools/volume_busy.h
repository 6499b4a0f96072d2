// The start of the table and index tools that change a volume's stores: the
// stop of share/tool_stop.h installed, and the volume refused while another
// process has it open (a server, a load, another tool): asked once, before
// the tool opens the volume itself.
//
// Prints on standard output; nothing is shared between threads.
#pragma once

#include <string>

namespace valid_check {

// Installs the stop; then 1 after -5145's text "DB being used by other
// process" when a live process has the volume's environment open (or when
// that cannot be told, valid_check::volume_in_use); 0 when the volume is
// idle.
int refuse_busy_volume(const std::string& volume);

}  // namespace valid_check
