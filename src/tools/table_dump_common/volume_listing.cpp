/*
 * Lists the databases of a volume directory with one line for each table. show_database_info finds
 * the catalog files under data/, derives a database name from each file name and calls
 * show_each_db_info, which opens that database, queries every table and closes it again. Korean
 * words and table aliases pass through ToConsole before they are printed.
 */
#include "volume_listing.h"

#include <climits>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "reru/rm_m.h"
#include "share/console_text.h"
#include "share/file_util.h"

namespace {

const char* const kDashes = "---------------------------------------------------------\n";

const char* const kAuxYes = "보조 DB (O)";
const char* const kAuxNo = "보조 DB (X)";
const char* const kItems = " 건) - ";

}  // namespace

int show_each_db_info(const std::string& dir, const std::string& db, bool logging, bool ids) {
    rm_m rm;
    int rc = rm.OpenDatabase(db, dir, logging);
    if (rc != 0) {
        std::cout << rm.err_msg(rc) << std::endl;
        return 1;
    }
    // Prints the code that ended the listing and closes the database; the result of that close is
    // dropped, so the first error is the one the user sees.
    auto fail = [&](int code) {
        std::cout << rm.err_msg(code) << std::endl;
        rm.CloseDatabase(dir);
        return 1;
    };
    std::vector<std::string> tables;
    if ((rc = rm.DescribeTable(tables)) != 0) return fail(rc);
    for (const std::string& t : tables) {
        bool xml = false, aux = false;
        std::string schemaName, alias;
        short id = 0;
        if ((rc = rm.TableInfo(nullptr, t, xml, aux, schemaName, id, alias)) != 0) return fail(rc);
        Q_TABLE_SCHEMA schema;
        Q_TABLEHandler handle;
        if ((rc = rm.OpenTable(nullptr, t, schema, handle)) != 0) return fail(rc);
        unsigned long count = 0;
        rc = rm.DocumentCount(handle, count);
        // Closed before the count's result is looked at, so the handle is released on both paths.
        // If both calls fail, the count's code is the one reported.
        const int crc = rm.CloseTable(handle);
        if (rc != 0 || crc != 0) return fail(rc != 0 ? rc : crc);
        // With ids on, table DOC with id 3, alias news, xml, no auxiliary store, 12 documents and
        // schema S prints as DOC[3] (news,xml,보조 DB (X),12 건) - S; with ids off it starts
        // DOC(news.
        std::cout << t << (ids ? "[" + std::to_string(id) + "] " : std::string()) << "(" << ToConsole(alias) << ","
                  << (xml ? "xml" : "plain") << "," << ToConsole(aux ? kAuxYes : kAuxNo) << "," << count
                  << ToConsole(kItems) << schemaName << "\n";
    }
    if ((rc = rm.CloseDatabase(dir)) != 0) {
        std::cout << rm.err_msg(rc) << std::endl;
        return 1;
    }
    return 0;
}

int show_database_info(const std::string& given, bool logging, bool ids) {
    std::string dir = given;
    if (!dir.empty() && dir[0] != '/') {
        // Relative: resolved whole, so "./v", "../v" and "v" all name it.
        char buf[PATH_MAX];
        // When the path cannot be resolved, the text given is kept, and the catalog search below
        // decides whether it is usable.
        if (::realpath(dir.c_str(), buf) != nullptr) dir = buf;
    }
    const std::string pattern = dir + (!dir.empty() && dir.back() == '/' ? "data/*.CAT" : "/data/*.CAT");
    FileUtil fu;
    std::vector<std::string> catalogs;
    if (fu.ExpandPathFile(pattern, catalogs) == 0) {
        std::cout << "ERROR : ExpandPathfile(db_dir = " << pattern << ")\n";
        return 1;
    }
    std::cout << "\n" << kDashes << "DATABASE DIRECTORY : " << dir << "\n" << kDashes;
    for (const std::string& cat : catalogs) {
        const std::size_t slash = cat.rfind('/');
        const std::string file = slash == std::string::npos ? cat : cat.substr(slash + 1);
        // Cut at the last dot: "/vol/data/NEWS.CAT" gives NEWS, and "A.B.CAT" gives A.B.
        const std::string name = file.substr(0, file.rfind('.'));
        std::cout << "DBNAME : " << name << "\n" << kDashes;
        // A database that cannot be listed prints its own error, and the loop goes on with the
        // next catalog; the result does not enter the status returned below.
        show_each_db_info(dir, name, logging, ids);
        std::cout << kDashes;
    }
    std::cout.flush();
    return 0;
}

// An empty directory is refused with the usage text before any search is made.
int listing_mode(const std::string& dir, void (*usage)()) {
    if (dir.empty()) {
        usage();
        return 1;
    }
    return show_database_info(dir) == 0 ? 0 : 1;
}
