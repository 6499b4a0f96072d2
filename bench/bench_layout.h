// The bytes a volume's stored records need, beside the files that hold
// them: every sub-database of every file in a data/ directory is read
// through a cursor and its records' bytes summed (the data of every record,
// and the key of every B-tree record; a record-number key is the record's
// place, which Berkeley DB keeps in no byte of its own). So a posting costs
// its 12 bytes, a location its 4, a document its fixed and variable records
// as the storage manager lays them out, a key its bytes and entry.
//
// Beside each store, where the rest of its file goes (Berkeley DB's own
// statistics): bytes free in its tree pages (leaf and internal), in its
// overflow pages (a record longer than a quarter page takes whole pages of
// its own, the last one part empty) and pages on its free list.
//
// Read only, without an environment: call it when no process has the
// volume open. Nothing returned is shared.
#pragma once

#include <db.h>
#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace bench_layout {

struct Store {
    std::string name;       // file, or file/sub-database
    long long file_bytes;   // the file's size (on its first sub-database's line)
    long long layout_bytes; // the records' bytes
    long long tree_free = 0;      // bytes free in leaf and internal pages
    long long overflow_free = 0;  // bytes free in overflow pages
    long long overflow_pages = 0;
    long long free_list_pages = 0;
};

namespace detail {

inline long long recordBytes(const std::string& path, const char* sub, bool& ok, Store& store) {
    DB* db = nullptr;
    ok = false;
    if (db_create(&db, nullptr, 0) != 0) return 0;
    if (db->open(db, nullptr, path.c_str(), sub, DB_UNKNOWN, DB_RDONLY, 0) != 0) {
        db->close(db, 0);
        return 0;
    }
    DBTYPE type = DB_UNKNOWN;
    db->get_type(db, &type);
    if (type == DB_BTREE || type == DB_RECNO) {
        DB_BTREE_STAT* st = nullptr;
        if (db->stat(db, nullptr, &st, 0) == 0 && st != nullptr) {
            store.tree_free = static_cast<long long>(st->bt_leaf_pgfree) + static_cast<long long>(st->bt_int_pgfree);
            store.overflow_free = static_cast<long long>(st->bt_over_pgfree);
            store.overflow_pages = st->bt_over_pg;
            store.free_list_pages = st->bt_free;
        }
        std::free(st);
    }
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
            Store store{name + "/" + sub, file, 0};
            store.layout_bytes = detail::recordBytes(path, sub.c_str(), ok, store);
            all = all && ok;
            const long long bytes = store.layout_bytes;
            stores.push_back(store);
            file = 0;
            total += bytes;
        }
    }
    closedir(d);
    return all;
}

}  // namespace bench_layout
