// section_index_build: builds the index store of one section of a table
// from its stored documents in one bulk run. Refuses while the section's
// index store exists (section_index_clear removes it); leaves the primary
// keys' indexed flags alone. Refuses a volume that another process has
// open.
#include <iostream>
#include <string>

#include "qsm/qsm_define.h"
#include "share/file_util.h"
#include "tools/index_build.h"
#include "tools/valid_check.h"
#include "tools/volume_busy.h"

int main(int argc, char** argv) {
    if (argc != 6)
        return valid_check::print_usage(
            argv[0], " DBDir QuarvelRoot DBName TableName SecName ",
            {valid_check::kDirUsage, "  -QuarvelRoot  : Directory of quarvel root ", valid_check::kDbUsage,
             "  -TableName : Table Name ", "  -SecName : Section Name "});
    std::string vol, root;
    if (valid_check::resolve_existing(argv[1], " -- Invalid DBDir", vol) != 0) return 1;
    if (valid_check::resolve_existing(argv[2], " -- Invalid QuarvelRoot", root) != 0) return 1;
    const std::string db = argv[3], table = argv[4], section = argv[5];
    if (valid_check::refuse_busy_volume(vol) != 0) return 1;

    FileUtil fu;
    const std::string base = vol + "/" QSM_DATA_DIR "/." + table + "." + section;
    if (fu.IsExist(base + ".IDX") || fu.IsExist(base + ".POST")) {
        std::cout << section << " section in the " << table << " table have a index db" << std::endl
                  << "should section_index_clear before section_index_build" << std::endl;
        return 1;
    }
    if (index_build::build_sections(index_build::Tool::Section, vol, root, db, table, {section}) != 0) return 1;
    std::cout << "Success !!" << std::endl;
    return 0;
}
