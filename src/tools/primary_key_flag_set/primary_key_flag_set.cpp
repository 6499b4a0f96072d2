// primary_key_flag_set DBDir DBName TBLName Index_flag: marks every primary
// key of one table indexed ("1") or not indexed (anything else), touching
// neither documents nor index stores; for repairing the marks by hand.
// Refuses a volume that another process has open.
#include <cstdlib>
#include <iostream>
#include <string>

#include "tools/key_flag_pass.h"
#include "tools/volume_busy.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cout << "Usage:" << argv[0] << " DBDir DBName TBLName Index_flag " << std::endl
                  << "  -DBDir  : Directory of quarvel db (absolute path) (=env)" << std::endl
                  << "  -DBName : Database Name " << std::endl
                  << "  -TBLName : Table Name " << std::endl
                  << "  -Index_flag : Index flag (0|1) " << std::endl;
        return 1;
    }
    // The resolver of this program: nothing is printed before the text
    // when the path does not resolve.
    char* resolved = ::realpath(argv[1], nullptr);
    if (resolved == nullptr) {
        std::cout << " -- Invalid DBDir" << std::endl;
        return 1;
    }
    const std::string vol = resolved;
    std::free(resolved);
    if (valid_check::refuse_busy_volume(vol) != 0) return 1;
    key_flag_pass::Options pass;
    pass.set = std::string(argv[4]) == "1";
    pass.counter = true;
    pass.done_text = "primary key indexing flag set - ok\n";
    return key_flag_pass::run(vol, argv[2], argv[3], pass);
}
