// catalog_print DBDir DBName [fileName]: the whole catalog of a database in
// the tagged catalog text, to standard output or to a file; it only reads
// the volume. Warnings about values that will not read back intact go to
// standard error.
#include <db.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>

#include "qsm/reading_process.h"
#include "reru/rm_m.h"
#include "share/tool_stop.h"
#include "tools/catalog_text.h"
#include "tools/valid_check.h"

namespace {

std::unique_ptr<rm_m> rm;

// 0, the storage manager's code of the first failing read, or 1 when the
// output file could not be written (reported here).
int Catalog_Print(const std::string& dbName, const std::string& fileName) {
    catalog_text::CatalogNames names;
    if (int rc = catalog_text::collect_names(*rm, names); rc != 0) return rc;
    if (fileName.empty()) return catalog_text::write_catalog(*rm, dbName, names, std::cout, std::cerr);

    std::cout << "Print " << dbName << " DB catalog in the " << fileName << " file" << std::endl;
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out) {
        std::cout << "Cann't open the " << fileName << " file: " << std::strerror(errno) << std::endl;
        return 1;
    }
    const int rc = catalog_text::write_catalog(*rm, dbName, names, out, std::cerr);
    out.close();
    if (rc != 0) return rc;
    if (out.fail()) {
        std::cout << "Cann't write the " << fileName << " file" << std::endl;
        return 1;
    }
    std::cout << "Success.." << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Only reads: a stop closes the volume, and its end never leaves it
    // refused (qsm/reading_process.h, share/tool_stop.h).
    qsm_opens_only_to_read(true);
    tool_stop::Install();
    if (argc != 3 && argc != 4)
        return valid_check::print_usage(
            argv[0], " DBDir DBName [fileName] ",
            {valid_check::kDirUsage, valid_check::kDbUsage, "  -fileName : Output file Name (default - stdout) "});
    const std::string dbName = argv[2];
    const std::string fileName = argc == 4 ? argv[3] : "";
    std::string dir;
    if (catalog_text::resolve_volume(argv[1], dir) != 0) return 1;
    if (catalog_text::check_database(dir, dbName) != 0) return 1;

    rm = std::make_unique<rm_m>();
    if (int rc = rm->OpenDatabase(dbName, dir, true); rc != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return 1;
    }
    const int rc = Catalog_Print(dbName, fileName);
    if (rc != 0 && rc != 1) std::cout << rm->err_msg(rc) << std::endl;
    // Closed on every path, so the volume's count of open processes drops.
    if (int crc = rm->CloseDatabase(dir); crc != 0) {
        std::cout << qsm_m::err_msg(crc) << std::endl;
        return 1;
    }
    rm.reset();
    return rc == 0 ? 0 : 1;
}
