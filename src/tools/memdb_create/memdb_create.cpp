// memdb_create: writes the memory-resident value file of one basic section
// for every table of a schema, which the server loads at start-up.
//
// File "memdb/" + table + "." + section in the volume, numbers unsigned
// 32-bit in native (little-endian) order:
//   0  max_id          the largest document id with a value (0: none)
//   4  max_value_size  the longest value's length: the width of every slot
//   8  total_doc_count the table's document count when the file was written
//   12 max_id slots of max_value_size bytes; slot k holds document id k + 1:
//      the value's bytes, zero-padded (no terminator when it fills the
//      slot). An INDEX_AS_COUNT section's slots start with '0'.
// Sections indexed as a whole value (INDEX_AS_IS, INDEX_AS_NUMERIC,
// INDEX_AS_COUNT) take their values from the index terms, as the index
// holds them; all others from the stored documents, ASCII capitals made
// small. QSTRING values are cut to 256 bytes. A file is written beside its
// final name and renamed over it, so a failing table leaves no file.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "qsm/bdb_dbt.h"
#include "qsm/qsm_define.h"
#include "reru/rm_m.h"
#include "share/file_util.h"
#include "share/index_type.h"
#include "share/tool_stop.h"
#include "tools/valid_check.h"
#include "tools/volume_busy.h"

namespace {

constexpr std::size_t kStringCut = 256;
const std::string kRule(68, '-');

std::unique_ptr<rm_m> rm;

struct Values {
    std::vector<std::pair<q_rec_t, std::string>> pairs;
    q_rec_t max_id = 0;
    std::uint32_t width = 0;

    void add(q_rec_t did, std::string value) {
        if (did > max_id) max_id = did;
        if (value.size() > width) width = static_cast<std::uint32_t>(value.size());
        pairs.emplace_back(did, std::move(value));
    }
};

// The postings of every term of the section's index: 0 or 1 (printed).
int from_index(const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const Basic_Section& section, Values& v) {
    const bool numeric = std::strcmp(section.idxType, "INDEX_AS_NUMERIC") == 0;
    const bool cut = section._type == QTYPE_QSTRING;
    Q_IDXHandler idx;
    int rc = rm->OpenIndex(table, schema, section.secName, numeric ? bt_compare_t(0) : bt_compare_t(1), idx);
    if (rc != 0) {
        std::cout << rm->err_msg(rc) << std::endl << "first, need indexing..." << std::endl;
        return 1;
    }
    DBC* cursor = nullptr;
    rc = rm->CreateCursor(idx, &cursor);
    if (rc != 0) {
        std::cout << rm->err_msg(rc) << std::endl;
        rm->CloseIndex(idx);
        return 1;
    }
    DBT key = bdb::dbt_out(), data = bdb::dbt_out();
    std::vector<char> ranks;
    int status = 0;
    while ((rc = bdb::next_unless_stopped(cursor, &key, &data)) == 0) {
        const std::string term(static_cast<const char*>(key.data), key.size);
        postsize_t ps;
        rc = rm->fetch_length(cursor, term, ps);
        // The count sizes the buffer: one that no table can hold is damage.
        if (rc == 0 && ps.df > 0x7FFFFFFFu / sizeof(rankinfo_t)) rc = -4200;
        if (rc == 0) {
            try {
                ranks.assign(std::size_t(ps.df) * sizeof(rankinfo_t) + 1, '\0');
            } catch (const std::bad_alloc&) {
                std::cout << "Not enough memory.." << std::endl;
                status = 1;
                break;
            }
            rc = rm->fetch_result(idx, term, ps, ranks.data());
        }
        if (rc != 0) {
            std::cout << rm->err_msg(rc) << std::endl;
            status = 1;
            break;
        }
        const std::string value = cut && term.size() > kStringCut ? term.substr(0, kStringCut) : term;
        for (std::uint32_t i = 0; i < ps.df; ++i) {
            rankinfo_t r;
            std::memcpy(&r, ranks.data() + std::size_t(i) * sizeof r, sizeof r);
            if (r.did == 0) {  // no document has id 0: the postings are damaged
                std::cout << rm->err_msg(-4110) << std::endl;
                status = 1;
                break;
            }
            v.add(r.did, value);
        }
        if (status != 0) break;
    }
    if (status == 0 && rc != DB_NOTFOUND) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        status = 1;
    }
    // Stopped: no file of part of the values is written.
    if (tool_stop::Requested()) status = 1;
    if (rm->CloseCursor(cursor) != 0) status = 1;
    if (rm->CloseIndex(idx) != 0) status = 1;
    return status;
}

// The section's value in every stored document, walked over the document
// store (documents without a key too): 0 or 1 (printed).
int from_documents(const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const Basic_Section& section, Values& v) {
    std::vector<q_rec_t> ids;
    int rc = rm->DocList(table, ids);
    if (rc != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return 1;
    }
    const bool cut = section._type == QTYPE_QSTRING;
    for (q_rec_t did : ids) {
        if (tool_stop::Requested()) return 1;
        section_t s;
        rc = rm->ReadSection(nullptr, table, schema, did, section.secName, s);
        if (rc != 0) {
            std::cout << rm->err_msg(rc) << std::endl;
            return 1;
        }
        std::string value = s.secVal;
        if (cut && value.size() > kStringCut) value.resize(kStringCut);
        for (char& ch : value)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        v.add(did, std::move(value));
    }
    return 0;
}

// Writes the file through a temporary beside it: 0 or 1 (printed).
int write_file(const std::string& path, const Values& v, std::uint32_t count, bool counted) {
    const std::uint64_t area = std::uint64_t(v.max_id) * v.width;
    const std::uint32_t head[3] = {v.max_id, v.width, count};
    std::string file;
    try {
        if (area > file.max_size() - sizeof head) throw std::bad_alloc();
        file.assign(sizeof head + static_cast<std::size_t>(area), '\0');
    } catch (const std::exception&) {
        std::cout << "Not enough memory.." << std::endl;
        return 1;
    }
    std::memcpy(file.data(), head, sizeof head);
    char* slots = file.data() + sizeof head;
    if (counted && v.width > 0)
        for (std::uint64_t at = 0; at < area; at += v.width) slots[at] = '0';
    for (const auto& [did, value] : v.pairs)
        std::memcpy(slots + std::uint64_t(did - 1) * v.width, value.data(), value.size());

    const std::string part = path + ".part." + std::to_string(::getpid());
    if (FileUtil().WriteFile(part, file) != 0 || std::rename(part.c_str(), path.c_str()) != 0) {
        ::unlink(part.c_str());
        std::cout << "file open error:" << path << std::endl;
        return 1;
    }
    return 0;
}

int table_section(const std::string& dir, const std::string& db, const std::string& table, const std::string& secName,
                  const std::string& memdir) {
    int rc = rm->OpenDatabase(db, dir, false);
    if (rc != 0) {
        std::cout << rm->err_msg(rc) << std::endl;
        return rc;
    }
    Q_TABLE_SCHEMA schema;
    Q_TABLEHandler handle;
    rc = rm->OpenTable(nullptr, table, schema, handle);
    if (rc != 0) {
        std::cout << rm->err_msg(rc) << std::endl;
        rm->CloseDatabase(dir);
        return 1;
    }
    auto fail = [&] {
        rm->CloseTable(handle);
        rm->CloseDatabase(dir);
        return 1;
    };
    unsigned long count = 0;
    rc = rm->DocumentCount(handle, count);
    if (rc != 0) {
        std::cout << rm->err_msg(rc) << std::endl;
        return fail();
    }
    Values v;
    try {
        v.pairs.reserve(count);
    } catch (const std::exception&) {
        rm->CloseTable(handle);
        rm->CloseDatabase(dir);
        std::cout << "Not enough memory.." << std::endl;
        return 1;
    }
    const Basic_Section* section = nullptr;
    for (const Basic_Section& b : schema.BS)
        if (secName == b.secName) section = &b;
    if (section == nullptr) {
        std::cout << secName << "section is not Basic Section name .. " << std::endl;
        return fail();
    }
    const std::string idxType = section->idxType;
    const bool counted = idxType == "INDEX_AS_COUNT";
    const bool indexed = counted || idxType == "INDEX_AS_IS" || idxType == "INDEX_AS_NUMERIC";
    if ((indexed ? from_index(handle, schema, *section, v) : from_documents(handle, schema, *section, v)) != 0)
        return fail();
    rc = rm->CloseTable(handle);
    if (rc != 0) {
        std::cout << rm->err_msg(rc) << std::endl;
        rm->CloseDatabase(dir);
        return 1;
    }
    rc = rm->CloseDatabase(dir);
    if (rc != 0) {
        std::cout << rm->err_msg(rc) << std::endl;
        return rc;
    }
    return write_file(memdir + "/" + table + "." + secName, v, static_cast<std::uint32_t>(count), counted);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5)
        return valid_check::print_usage(argv[0], " DBDir DBName SchemaName secName ",
                                        {"  -DBDir  : Directory of quarvel db (=volume dir)", valid_check::kDbUsage,
                                         "  -SchemaName : Schema Name ", "  -SecName : Section Name "});
    const std::string dir = argv[1], db = argv[2], schemaName = argv[3], secName = argv[4];
    // The section's name becomes part of the files' names.
    if (!IsFileSafeName(secName)) {
        std::cout << secName << "section is not Basic Section name .. " << std::endl;
        return 1;
    }
    rm = std::make_unique<rm_m>();
    // A volume that does not resolve is told by the open below.
    std::string resolved;
    if (rm->absolute_path(dir, resolved, true) == 0 && valid_check::refuse_busy_volume(resolved) != 0) return 1;
    int rc = rm->OpenDatabase(db, dir, false);
    if (rc != 0) {
        std::cout << rm->err_msg(rc) << std::endl;
        return 1;
    }
    std::vector<std::string> tables;
    rc = rm->DescribeTable(schemaName, tables);
    if (rc != 0) {
        std::cout << rm->err_msg(rc) << ":" << schemaName << " is wrong.." << std::endl;
        rm->CloseDatabase(dir);
        return 1;
    }
    rc = rm->CloseDatabase(dir);
    if (rc != 0) {
        std::cout << rm->err_msg(rc) << std::endl;
        return 1;
    }
    std::string abs;
    if (rm->absolute_path(dir, abs, true) != 0) {
        std::cout << dir << " directory is wrong.." << std::endl;
        return 1;
    }
    const std::string memdir = abs + "/memdb";
    struct stat st;
    if (::stat(memdir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::vector<std::string> names;
        if (rm->read_dir(memdir, names) != 0) {
            std::cout << memdir << ":Cannot read memory db directory.." << std::endl;
            return 1;
        }
        for (const std::string& n : names)
            for (const std::string& t : tables)
                if (n == t + "." + secName && std::remove((memdir + "/" + n).c_str()) != 0) {
                    std::cout << memdir + "/" + n << ":Cannot delete memory db file.." << std::endl;
                    return 1;
                }
    } else if (::mkdir(memdir.c_str(), 0755) != 0) {
        std::cout << memdir << ":Cannot create memory db directory.." << std::endl;
        return 1;
    }
    std::cout << kRule << std::endl
              << secName << " section with the " << schemaName << " schema Memory DB Creating." << std::endl
              << std::endl;
    for (const std::string& t : tables) {
        if (table_section(dir, db, t, secName, memdir) != 0) {
            std::cout << t << " : QUARVEL Memory DB Create error..." << std::endl;
            return 1;
        }
        std::cout << secName << " section in the " << t << " table memory file created" << std::endl;
    }
    rm.reset();
    std::cout << kRule << std::endl << "Success !!" << std::endl;
    return 0;
}
