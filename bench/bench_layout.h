// The bytes a volume's stored records need, beside the files that hold
// them: every sub-database of every file in a data/ directory is read
// through a cursor and its records' bytes summed (the data of every record,
// and the key of every B-tree record; a record-number key is the record's
// place, which Berkeley DB keeps in no byte of its own). So a posting costs
// its 12 bytes, a location its 4, a document its fixed and variable records
// as the storage manager lays them out, a key its bytes and entry.
//
// Read only, without an environment: call it when no process has the
// volume open. Nothing returned is shared.
#pragma once

#include <db.h>
#include <dirent.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace bench_layout {

struct Store {
    std::string name;       // file, or file/sub-database
    long long file_bytes;   // the file's size (on its first sub-database's line)
    long long layout_bytes; // the records' bytes
};

namespace detail {

inline long long recordBytes(const std::string& path, const char* sub, bool& ok) {
    DB* db = nullptr;
    ok = false;
    if (db_create(&db, nullptr, 0) != 0) return 0;
    if (db->open(db, nullptr, path.c_str(), sub, DB_UNKNOWN, DB_RDONLY, 0) != 0) {
        db->close(db, 0);
        return 0;
    }
    DBTYPE type = DB_UNKNOWN;
    db->get_type(db, &type);
    DBC* c = nullptr;
    long long sum = 0;
    if (db->cursor(db, nullptr, &c, 0) == 0) {
        DBT k{}, v{};
        while (c->get(c, &k, &v, DB_NEXT) == 0) sum += v.size + (type == DB_RECNO || type == DB_QUEUE ? 0 : k.size);
        c->close(c);
        ok = true;
    }
    db->close(db, 0);
    return sum;
}

inline std::vector<std::string> subDatabases(const std::string& path) {
    std::vector<std::string> subs;
    DB* db = nullptr;
    if (db_create(&db, nullptr, 0) != 0) return subs;
    if (db->open(db, nullptr, path.c_str(), nullptr, DB_UNKNOWN, DB_RDONLY, 0) == 0) {
        DBC* c = nullptr;
        if (db->cursor(db, nullptr, &c, 0) == 0) {
            DBT k{}, v{};
            while (c->get(c, &k, &v, DB_NEXT) == 0) subs.emplace_back(static_cast<const char*>(k.data), k.size);
            c->close(c);
        }
    }
    db->close(db, 0);
    return subs;
}

}  // namespace detail

// Every store below `data_dir`, in directory order; `total` the records'
// bytes of them all. False when a store cannot be read.
inline bool layoutOf(const std::string& data_dir, std::vector<Store>& stores, long long& total) {
    total = 0;
    DIR* d = opendir(data_dir.c_str());
    if (d == nullptr) return false;
    bool all = true;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = data_dir + "/" + name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        long long file = st.st_size;
        for (const std::string& sub : detail::subDatabases(path)) {
            bool ok = false;
            const long long bytes = detail::recordBytes(path, sub.c_str(), ok);
            all = all && ok;
            stores.push_back({name + "/" + sub, file, bytes});
            file = 0;
            total += bytes;
        }
    }
    closedir(d);
    return all;
}

}  // namespace bench_layout
