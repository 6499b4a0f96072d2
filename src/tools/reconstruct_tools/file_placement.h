// Putting a table's files into a volume's data directory without a shell:
// a copy is written under a temporary name beside its target and renamed
// over it when complete; a move is a rename, or such a copy and an unlink
// across file systems. Each placed file gets new log sequence numbers and a
// new file id, so that the target environment (in either mode) takes a file
// that another environment wrote.
//
// Private to reconstruct_tools; the files must not be open meanwhile.
#pragma once

#include <string>

#include "reru/rm_m.h"

namespace reconstruct {

// Resets the LSNs and the file id of a database file: 0 or -1.
int reset_file_ids(const std::string& file);
// 0, or -1 with the target as it was (and the source, for a move).
int place_copy(rm_m& rm, const std::string& source, const std::string& target);
int place_move(rm_m& rm, const std::string& source, const std::string& target);

}  // namespace reconstruct
