// Scans of a term dictionary over a caller's cursor: range, relation,
// prefix and the whole dictionary. Each returns the keys found with their
// posting headers, in ascending key order, and leaves the cursor where it
// stopped (a forward scan: on the last record of the last batch it read).
//
// The forward scans read the dictionary in batches of about a page (one
// bulk get returns a page's records), so a prefix of thirty terms costs a
// cursor call or two instead of thirty.
//
// Bounds of numeric scans are compared as numbers: a query bound is read in
// double precision and a stored key by the dictionary's own conversion (the
// integer one of compare_int, else the decimal one), so a bound that falls
// between two stored numbers (7.5 in a QINT section) or equals a key written
// differently (07 and 7) selects the keys the relation means.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "qsm/qsm.h"
#include "qsm_post_io.h"

namespace {

constexpr int kFetchLength = -4130;
constexpr int kTruncError = -4132;
constexpr int kRangeError = -4133;

// Puts key into k, a descriptor that Berkeley DB reallocates as needed.
int setKey(DBT& k, const std::string& key) {
    void* p = std::realloc(k.data, key.size() ? key.size() : 1);
    if (p == nullptr) return -4320;  // "QSM_MEMORY: Memory allocation error"
    k.data = p;
    if (!key.empty()) std::memcpy(p, key.data(), key.size());
    k.size = static_cast<std::uint32_t>(key.size());
    return 0;
}

// Key and value descriptors that Berkeley DB reallocates as needed.
class CursorRead {
public:
    explicit CursorRead(DBC* c) : c_(c), k_(bdb::dbt_realloc()), d_(bdb::dbt_realloc()) {}
    ~CursorRead() {
        std::free(k_.data);
        std::free(d_.data);
    }
    CursorRead(const CursorRead&) = delete;
    CursorRead& operator=(const CursorRead&) = delete;

    int setRange(const std::string& key) {
        int rc = setKey(k_, key);
        return rc != 0 ? rc : get(DB_SET_RANGE);
    }
    int get(std::uint32_t flags) { return c_->get(c_, &k_, &d_, flags); }

    const char* key() const { return static_cast<const char*>(k_.data); }
    std::size_t keySize() const { return k_.size; }
    std::string keyText() const { return std::string(key(), keySize()); }
    // The current key with its header; false when the header is damaged.
    bool result(result_t& r) const {
        r.key = keyText();
        return qsm_post::parseHeader(d_, r.ps) == 0;
    }

private:
    DBC* c_;
    DBT k_, d_;
};

// A forward walk of the dictionary in bulk batches, record by record. The
// batch buffer is at least a page (Berkeley DB's least size for a bulk
// read) and grows to fit a record larger than itself.
class BulkRead {
public:
    explicit BulkRead(DBC* c) : c_(c), k_(bdb::dbt_realloc()) {
        std::uint32_t page = 0;
        if (c->dbp->get_pagesize(c->dbp, &page) != 0 || page == 0) page = 4096;
        grow(page);
    }
    ~BulkRead() { std::free(k_.data); }
    BulkRead(const BulkRead&) = delete;
    BulkRead& operator=(const BulkRead&) = delete;

    // To the first record at or after key: 0, DB_NOTFOUND or a code.
    int setRange(const std::string& key) {
        int rc = setKey(k_, key);
        return rc != 0 ? rc : fill(DB_SET_RANGE);
    }
    // To the dictionary's first record.
    int first() { return fill(DB_FIRST); }
    // To the next record, reading the next batch when this one is done.
    int next() {
        for (;;) {
            DB_MULTIPLE_KEY_NEXT(p_, &batch_, key_, keySize_, value_, valueSize_);
            if (p_ != nullptr) return 0;
            int rc = fetch(DB_NEXT);
            if (rc != 0) return rc;
        }
    }

    const char* key() const { return static_cast<const char*>(key_); }
    std::size_t keySize() const { return keySize_; }
    // The current key with its header; false when the header is damaged.
    bool result(result_t& r) const {
        r.key.assign(key(), keySize());
        DBT value = bdb::dbt(value_, valueSize_);
        return qsm_post::parseHeader(value, r.ps) == 0;
    }

private:
    // Room for n bytes, in whole kilobytes as a bulk read needs; the batch
    // is written before it is read, so the room is not cleared.
    // False when there is no memory for it.
    bool grow(std::size_t n) {
        cap_ = (n + 1023) / 1024 * 1024;
        buf_.reset(new (std::nothrow) char[cap_]);
        if (buf_ == nullptr) cap_ = 0;
        return buf_ != nullptr;
    }

    // The batch that flags start, positioned on its first record.
    int fill(std::uint32_t flags) {
        int rc = fetch(flags);
        return rc == 0 ? next() : rc;
    }
    // Reads a batch; p_ is then before its first record.
    int fetch(std::uint32_t flags) {
        for (;;) {
            if (buf_ == nullptr) return -4320;  // "QSM_MEMORY: Memory allocation error"
            batch_ = bdb::dbt_user(buf_.get(), cap_);
            int rc = c_->get(c_, &k_, &batch_, flags | DB_MULTIPLE_KEY);
            if (rc == DB_BUFFER_SMALL && batch_.size > cap_) {
                if (!grow(batch_.size)) return -4320;
                continue;
            }
            if (rc != 0) return rc;
            DB_MULTIPLE_INIT(p_, &batch_);
            return 0;
        }
    }

    DBC* c_;
    DBT k_;
    DBT batch_{};
    std::unique_ptr<char[]> buf_;
    std::size_t cap_ = 0;
    void* p_ = nullptr;
    void* key_ = nullptr;
    void* value_ = nullptr;
    std::uint32_t keySize_ = 0, valueSize_ = 0;
};

// Compares the cursor's keys with a query bound.
class BoundCompare {
public:
    BoundCompare(DBC* c, bool numeric, const std::string& bound) : numeric_(numeric), bound_(bound) {
        if (!numeric_) return;
        qsm_bt_compare_fn fn = nullptr;
        if (c->dbp->get_bt_compare(c->dbp, &fn) == 0) intKeys_ = (fn == compare_int);
        num_ = bt_key_to_double(bound.data(), bound.size());
    }
    // Negative, zero or positive as the key is below, equal to or above the
    // bound.
    int operator()(const char* key, std::size_t len) const {
        if (!numeric_) return compare_byte_keys(key, len, bound_.data(), bound_.size());
        long double v = intKeys_ ? static_cast<long double>(bt_key_to_int(key, len))
                                 : static_cast<long double>(bt_key_to_double(key, len));
        long double b = num_;
        return v < b ? -1 : (v > b ? 1 : 0);
    }

private:
    bool numeric_;
    bool intKeys_ = false;
    std::string bound_;
    double num_ = 0;
};

}  // namespace

int qsm_m::fetch_length(DBC* cursor, const std::string& key, postsize_t& ps) {
    CursorRead r(cursor);
    if (r.setRange(key) != 0) return kFetchLength;
    result_t res;
    if (!r.result(res)) return kFetchLength;
    ps.df = res.ps.df;
    ps.ttf = res.ps.ttf;
    ps.lf = res.ps.lf;
    ps.linkList.insert(ps.linkList.end(), res.ps.linkList.begin(), res.ps.linkList.end());
    return 0;
}

int qsm_m::Range_Result(DBC* cursor, const std::string& from_key, const std::string& to_key, bool numeric_type,
                        std::vector<result_t>& resultSet) {
    BulkRead r(cursor);
    BoundCompare lower(cursor, numeric_type, from_key), upper(cursor, numeric_type, to_key);
    int rc = r.setRange(from_key);
    while (rc == 0) {
        // In numeric order the first keys may still lie below the bound
        // (7 for the bound 7.5 in a QINT section); in byte order they never do.
        if (lower(r.key(), r.keySize()) >= 0) {
            if (upper(r.key(), r.keySize()) > 0) return 0;
            result_t res;
            if (!r.result(res)) return kRangeError;
            resultSet.push_back(std::move(res));
        }
        rc = r.next();
    }
    return rc == DB_NOTFOUND ? 0 : kRangeError;
}

int qsm_m::Relation_Result(DBC* cursor, const std::string& pkey, const rel_op_t& relop, bool numeric_type,
                           std::vector<result_t>& resultSet) {
    const int op = relop.op;
    if (op < rel_op_t::GT || op > rel_op_t::LE) return kRangeError;
    CursorRead r(cursor);
    BoundCompare cmp(cursor, numeric_type, pkey);
    auto passes = [&]() {
        int c = cmp(r.key(), r.keySize());
        switch (op) {
            case rel_op_t::GT: return c > 0;
            case rel_op_t::GE: return c >= 0;
            case rel_op_t::LT: return c < 0;
            default: return c <= 0;
        }
    };

    int rc = r.setRange(pkey);
    if (op == rel_op_t::GT || op == rel_op_t::GE) {
        // Keys that fail the check can only come first; from the first one
        // that passes, every later key belongs to the answer.
        bool started = false;
        while (rc == 0) {
            if (started || passes()) {
                started = true;
                result_t res;
                if (!r.result(res)) return kRangeError;
                resultSet.push_back(std::move(res));
            }
            rc = r.get(DB_NEXT);
        }
        return rc == DB_NOTFOUND ? 0 : kRangeError;
    }

    if (rc == DB_NOTFOUND) rc = r.get(DB_LAST);
    if (rc == DB_NOTFOUND) return 0;
    if (rc != 0) return kRangeError;
    std::vector<result_t> found;  // high to low
    bool started = false;
    int status = 0;
    while (rc == 0) {
        if (started || passes()) {
            started = true;
            result_t res;
            if (!r.result(res)) {
                status = kRangeError;
                break;
            }
            found.push_back(std::move(res));
        }
        rc = r.get(DB_PREV);
    }
    if (status == 0 && rc != DB_NOTFOUND) status = kRangeError;
    for (auto it = found.rbegin(); it != found.rend(); ++it) resultSet.push_back(std::move(*it));
    return status;
}

int qsm_m::Every_Result(DBC* cursor, std::vector<result_t>& resultSet) {
    BulkRead r(cursor);
    int rc = r.first();
    while (rc == 0) {
        result_t res;
        if (!r.result(res)) return kRangeError;
        resultSet.push_back(std::move(res));
        rc = r.next();
    }
    return rc == DB_NOTFOUND ? 0 : kRangeError;
}

int qsm_m::Rtrunc_Result(DBC* cursor, const std::string& pkey, std::vector<result_t>& resultSet) {
    // Like every scan here it only appends: a caller gathering the terms of
    // several stems keeps what the earlier ones found.
    if (pkey.empty()) return 0;
    BulkRead r(cursor);
    int rc = r.setRange(pkey);
    if (rc == DB_NOTFOUND) return 0;
    if (rc != 0) return kTruncError;
    auto matches = [&]() { return r.keySize() >= pkey.size() && std::memcmp(r.key(), pkey.data(), pkey.size()) == 0; };
    while (rc == 0 && matches()) {
        result_t res;
        if (!r.result(res)) return kTruncError;
        resultSet.push_back(std::move(res));
        rc = r.next();
    }
    return (rc == 0 || rc == DB_NOTFOUND) ? 0 : kTruncError;
}
