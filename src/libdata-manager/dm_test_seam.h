// The data manager's test seam: faults a test injects into steps that no
// input can make fail. Not part of the library's interface (the tests
// include it by path); the product never sets it.
//
// Process-wide: a test sets it between calls, from one thread.
#pragma once

namespace dm_test_seam {

// The number (2 or more) of the batch node whose append
// OnlineAppendXMLDocument fails as a storage failure would; 0 never.
extern int fail_xml_batch_node;

}  // namespace dm_test_seam
