// Documents of a table: one fixed record per document (its record number in
// STATIC_SECTION_TABLE is the document id) plus one variable record per
// non-empty variable section (VARIABLE_SECTION_TABLE), the document count,
// and default documents.
//
// Fixed record: the basic sections in schema order, no gaps, integers
// little-endian. QINT int32 and QUINT uint32 (0x7FFFFFFF = empty), QFLOAT
// IEEE single (2147483648.0 = empty), QBOOL 1 byte, QCHAR[n] n bytes
// zero-padded, QDATE uint32 seconds, a variable section the uint32 number of
// its variable record (0 = empty). Example: SYS.CDATE QDATE, SYS.UDATE
// QDATE, TITLE QSTRING, YEAR QINT, CODE QCHAR[8], FLAG QBOOL gives 25 bytes
// with fields at 0, 4, 8, 12, 16 and 24.
// Variable record: int32 length L, then L value bytes.
// Count: STATS_TABLE key "QUARVEL_TABLE_DOC_COUNT", uint64 value.
//
// Values that equal an empty marker once converted (QINT or QUINT
// 2147483647, a QFLOAT that rounds to 2147483648.0) would read back empty,
// so inserts and updates refuse them with -4100. QDATE texts follow the one
// date rule (share/date_text.h): a real local date and time that 32-bit
// seconds since 1970 can hold.
//
// A fixed record longer than the schema's fixed length, a variable record
// shorter than its length prefix and a count that is not 8 bytes are
// damaged: reads answer kDamaged for them (qsm_codes.h), in place of the
// operation's own code.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "qsm/document_walk.h"
#include "qsm/qsm.h"
#include "qsm_internal.h"
#include "share/date_text.h"
#include "share/string_util.h"

using bdb::dbt;
using qsm_code::damaged_or;
using qsm_code::kBadArgument;
using qsm_code::kDamaged;
using qsm_internal::fixed_width;
using qsm_internal::get_u32;
using qsm_internal::put_u32;

// Packs the value text of one static section at `at` (fixed_width(b) bytes,
// in a record of which `room` bytes remain). 0, -4322 (bad date), -4100 (a value
// equal to an empty marker).
static int pack_static(qsm_m& q, const Basic_Section& b, const std::string& v, unsigned char* at, int room) {
    int w = fixed_width(b);
    if (w > room) return -4100;
    switch (b._type) {
        case QTYPE_QINT: {
            if (w < 4) return -4100;
            std::int32_t x = QSM_EMPTY_INT;
            if (!v.empty()) {
                x = q.str2i(v);
                if (x == QSM_EMPTY_INT) return -4100;
            }
            put_u32(at, static_cast<std::uint32_t>(x));
            return 0;
        }
        case QTYPE_QUINT: {
            if (w < 4) return -4100;
            std::uint32_t x = QSM_EMPTY_UINT;
            if (!v.empty()) {
                x = q.str2ui(v);
                if (x == QSM_EMPTY_UINT) return -4100;
            }
            put_u32(at, x);
            return 0;
        }
        case QTYPE_QFLOAT: {
            if (w < 4) return -4100;
            float f = QSM_EMPTY_FLOAT;
            if (!v.empty()) {
                f = q.str2f(v);
                if (f == QSM_EMPTY_FLOAT) return -4100;
            }
            std::memcpy(at, &f, 4);
            return 0;
        }
        case QTYPE_QBOOL:
            if (w < 1) return -4100;
            at[0] = (v == "TRUE" || v == "T") ? 1 : 0;
            return 0;
        case QTYPE_QCHAR: {
            // Cut at a character boundary: half a character would read back
            // as a broken text.
            std::memset(at, 0, static_cast<std::size_t>(w));
            std::memcpy(at, v.data(), StringUtil::Utf8CutLength(v, static_cast<std::size_t>(w)));
            return 0;
        }
        case QTYPE_QDATE: {
            if (w < 4 || v.size() != 14) return -4322;
            std::uint32_t t = 0;
            if (v == QSM_NOW_MARKER) {
                if (q.get_time(t) != 0) return -4322;
            } else if (!date_text::to_seconds(v, t)) {
                return -4322;
            }
            put_u32(at, t);
            return 0;
        }
        default: return 0;  // no stored form: the bytes stay zero
    }
}

// Decodes one static section at `at`. 0, or -4103 for a type with no stored
// form.
static int unpack_static(qsm_m& q, const Basic_Section& b, const unsigned char* at, std::string& v) {
    switch (b._type) {
        case QTYPE_QINT: {
            std::int32_t x = static_cast<std::int32_t>(get_u32(at));
            v = x == QSM_EMPTY_INT ? std::string() : q.i2str(x);
            return 0;
        }
        case QTYPE_QUINT: {
            std::uint32_t x = get_u32(at);
            v = x == QSM_EMPTY_UINT ? std::string() : q.ui2str(x);
            return 0;
        }
        case QTYPE_QFLOAT: {
            float f;
            std::memcpy(&f, at, 4);
            v = f == QSM_EMPTY_FLOAT ? std::string() : q.f2str(f);
            return 0;
        }
        case QTYPE_QBOOL: v = at[0] != 0 ? "TRUE" : "FALSE"; return 0;
        case QTYPE_QCHAR:
            v.assign(reinterpret_cast<const char*>(at), ::strnlen(reinterpret_cast<const char*>(at), fixed_width(b)));
            return 0;
        case QTYPE_QDATE: v = q.conv_time(get_u32(at)); return 0;
        default: return -4103;
    }
}

// The value of variable record `r`: 0, Berkeley DB's code, kBadArgument or
// kDamaged. The length prefix is checked against the record actually stored
// before it sizes anything.
static int variable_value(std::string_view rec, std::string& v) {
    if (rec.size() < 4) return kDamaged;
    std::uint32_t len = get_u32(reinterpret_cast<const unsigned char*>(rec.data()));
    if (len > rec.size() - 4) return kDamaged;
    v.assign(rec.data() + 4, len);
    return 0;
}

// The records of a thread's reads land in one buffer of its own that grows
// to the longest read so far (a record longer than kKeptRecord is read
// into it and then let go), so that a page of documents costs no block of
// Berkeley DB's per text; the value is copied out of it once.
constexpr std::size_t kKeptRecord = std::size_t{1} << 20;

static int read_variable(DB_TXN* txn, DB* db, q_rec_t r, std::string& v) {
    if (db == nullptr) return kBadArgument;
    thread_local std::string buffer;
    if (buffer.empty()) buffer.resize(4096);
    DBT k = dbt(&r, sizeof r), d = bdb::dbt_user(buffer.data(), buffer.size());
    int rc = db->get(db, txn, &k, &d, 0);
    if (rc == DB_BUFFER_SMALL) {
        buffer.resize(d.size);
        d = bdb::dbt_user(buffer.data(), buffer.size());
        rc = db->get(db, txn, &k, &d, 0);
    }
    if (rc == 0) rc = variable_value(std::string_view(buffer.data(), d.size), v);
    if (buffer.size() > kKeptRecord) std::string().swap(buffer);
    return rc;
}

static void variable_image(const section_t& s, std::string& img) {
    std::size_t n = s.secLen > 0 ? static_cast<std::size_t>(s.secLen) : 0;
    if (n > s.secVal.size()) n = s.secVal.size();  // the prefix never claims bytes that are not there
    img.assign(4, '\0');
    put_u32(reinterpret_cast<unsigned char*>(img.data()), static_cast<std::uint32_t>(n));
    img.append(s.secVal.data(), n);
}

// Reads document `did`'s fixed record (exactly the schema's fixed length)
// into `fixed`; 0, Berkeley DB's code, kBadArgument, or kDamaged for a
// record longer than the schema's.
static int read_fixed(qsm_m& q, DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                      const q_rec_t& did, std::string& fixed, int& len) {
    q.fixRecordLen(schema, len);
    // Every read, change and removal of a document reads its fixed record
    // first: a bulk load's cursors, which hold the document stores' write
    // locks, are closed here so that none of them waits on the load.
    q.PauseBulkLoad();
    fixed.assign(static_cast<std::size_t>(len) + 1, '\0');
    const int rc = q.getRecord(txn, table.STATIC_SEC_DB, did, fixed.data(), static_cast<std::uint32_t>(len));
    return rc == DB_BUFFER_SMALL ? kDamaged : rc;
}

// True for a static section whose type has a stored form.
static bool known_static(const Basic_Section& b) {
    return b._type == QTYPE_QINT || b._type == QTYPE_QUINT || b._type == QTYPE_QFLOAT || b._type == QTYPE_QBOOL ||
           b._type == QTYPE_QCHAR || b._type == QTYPE_QDATE;
}

// The section named `secName` and its offset in the fixed record (`found`
// nullptr when the schema has no such section). -4111 when a static section
// up to it has no stored form, as its width cannot be trusted; else 0.
static int locate_section(const Q_TABLE_SCHEMA& schema, const std::string& secName, const Basic_Section*& found,
                          int& offset) {
    found = nullptr;
    offset = 0;
    for (const Basic_Section& b : schema.BS) {
        if (b._static_section && !known_static(b)) return -4111;
        if (secName == b.secName) {
            found = &b;
            return 0;
        }
        offset += fixed_width(b);
    }
    return 0;
}

// The default of section `b` as defaultDoc gives it, into `out` (written in
// place, so that a section reused for every document keeps its room).
// A date whose default is the present second: its default value is the
// marker, which packs as the present second without a round trip through
// the local-time text (mktime reads the zone file each time).
static bool defaults_to_now(const Basic_Section& b) {
    return b._static_section && b._type == QTYPE_QDATE &&
           (b.defValue[0] == '\0' || std::strcmp(b.defValue, QSM_NOW_MARKER) == 0);
}

static void default_section(const Basic_Section& b, section_t& out) {
    out.secName = b.secName;
    if (defaults_to_now(b)) {
        out.secVal = QSM_NOW_MARKER;
    } else {
        out.secVal = b.defValue;
    }
    out.secLen = b._static_section ? b._size : static_cast<std::int32_t>(out.secVal.size());
}

int qsm_m::defaultDoc(const Q_TABLE_SCHEMA& schema, std::vector<section_t>& doc) {
    doc.reserve(doc.size() + schema.BS.size());
    for (const Basic_Section& b : schema.BS) default_section(b, doc.emplace_back());
    return 0;
}

// The section of `given` that overrides `b`'s default: the first of its
// name with a value that is neither empty nor the date marker, or null.
static const section_t* overriding(const Basic_Section& b, const std::vector<section_t>& given) {
    for (const section_t& s : given)
        if (s.secName == b.secName && !s.secVal.empty() && s.secVal != QSM_NOW_MARKER) return &s;
    return nullptr;
}

int qsm_m::overWriteTodefaultDoc(const Q_TABLE_SCHEMA& schema, const std::vector<section_t>& given,
                                 std::vector<section_t>& doc) {
    std::vector<section_t> d;
    int rc = defaultDoc(schema, d);
    if (rc != 0) return rc;
    for (std::size_t i = 0; i < schema.BS.size(); ++i) {
        const Basic_Section& b = schema.BS[i];
        if (const section_t* s = overriding(b, given)) {
            d[i].secVal = s->secVal;
            if (!b._static_section) d[i].secLen = s->secLen;
        }
    }
    if (doc.empty())
        doc = std::move(d);
    else
        doc.insert(doc.end(), std::make_move_iterator(d.begin()), std::make_move_iterator(d.end()));
    return 0;
}

int qsm_m::PackStaticValue(const Basic_Section& section, const std::string& value, std::string& bytes) {
    if (!section._static_section || !known_static(section)) return -4100;
    const int w = fixed_width(section);
    bytes.assign(static_cast<std::size_t>(w), '\0');
    return pack_static(*this, section, value, reinterpret_cast<unsigned char*>(bytes.data()), w);
}

// The document is stored as overWriteTodefaultDoc completes it, read from
// the given sections and the schema's defaults in place: the values are not
// copied into a completed document first.
int qsm_m::InsertDocument(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                          const std::vector<section_t>& doc, q_rec_t& did) {
    note_tables_changed();
    int len = 0;
    fixRecordLen(schema, len);
    // The record images are built in buffers of the thread's own that keep
    // their room from one document to the next (a bulk load stores one
    // after another); one grown past kKeptRecord is let go after the put.
    thread_local std::string fixed, img;
    fixed.assign(static_cast<std::size_t>(len), '\0');
    struct LetGo {
        ~LetGo() {
            if (img.capacity() > kKeptRecord) std::string().swap(img);
            if (fixed.capacity() > kKeptRecord) std::string().swap(fixed);
        }
    } let_go;
    unsigned char* rec = reinterpret_cast<unsigned char*>(fixed.data());
    thread_local section_t fallback;
    auto completed = [&](std::size_t i) -> const section_t& {
        if (const section_t* s = overriding(schema.BS[i], doc)) return *s;
        default_section(schema.BS[i], fallback);
        return fallback;
    };

    static const std::string now_marker = QSM_NOW_MARKER;

    // Every static value is checked and packed before anything is written,
    // so a refused document leaves no records behind.
    int p = 0;
    for (std::size_t i = 0; i < schema.BS.size(); ++i) {
        const Basic_Section& b = schema.BS[i];
        if (b._static_section) {
            const section_t* given = overriding(b, doc);
            const std::string& v = given != nullptr ? given->secVal
                                   : defaults_to_now(b) ? now_marker
                                                        : completed(i).secVal;
            int rc = pack_static(*this, b, v, rec + p, len - p);
            if (rc != 0) return rc;
        }
        p += fixed_width(b);
    }
    p = 0;
    for (std::size_t i = 0; i < schema.BS.size(); ++i) {
        const Basic_Section& b = schema.BS[i];
        if (!b._static_section) {
            q_rec_t r = 0;
            const section_t& s = completed(i);
            if (s.secLen > 0) {
                variable_image(s, img);
                if (append_document_record(txn, table, table.VARIABLE_SEC_DB, img, r) != 0) return -4101;
            }
            put_u32(rec + p, r);
        }
        p += fixed_width(b);
    }
    q_rec_t id = 0;
    if (append_document_record(txn, table, table.STATIC_SEC_DB, fixed, id) != 0) return -4101;
    did = id;
    if (qsm_internal::BulkLoad* bulk = bulk_load_for(txn, table)) return bulk_count(*bulk);
    return IncreaseDocumentCount(txn, table);
}

// The decoding of a document, or of one of its sections, from its fixed
// record (read by fixed(std::string&), exactly the schema's fixed length
// plus one byte, into `fixed`) and its variable records (read by
// variable(q_rec_t, std::string&)); both give 0 or the store's code. Shared
// by the single reads and the walks. A section is decoded into `read`, its
// text's storage reused.
template <class Variable>
static int decode_into(qsm_m& q, const Basic_Section& b, const unsigned char* at, Variable variable_of,
                       section_t& read) {
    std::string& v = read.secVal;
    v.clear();
    if (b._static_section) {
        if (unpack_static(q, b, at, v) != 0) return -4103;
    } else {
        q_rec_t r = get_u32(at);
        if (int rc = r != 0 ? variable_of(r, v) : 0; rc != 0) return damaged_or(rc, -4103);
    }
    read.secName = b.secName;
    read.secLen = static_cast<std::int32_t>(v.size());
    return 0;
}

// The whole document goes to doc[at], doc[at + 1], ...: elements already
// there are overwritten, the vector ends after the last section decoded.
template <class Fixed, class Variable>
static int decode_document(qsm_m& q, const Q_TABLE_SCHEMA& schema, Fixed fixed_of, Variable variable_of,
                           std::vector<section_t>& doc, std::size_t at, std::string& fixed) {
    if (int rc = fixed_of(fixed); rc != 0) {
        doc.resize(at);
        return damaged_or(rc, -4104);
    }
    const unsigned char* rec = reinterpret_cast<const unsigned char*>(fixed.data());
    int p = 0;
    for (const Basic_Section& b : schema.BS) {
        if (doc.size() <= at) doc.emplace_back();
        if (int rc = decode_into(q, b, rec + p, variable_of, doc[at]); rc != 0) {
            doc.resize(at);
            return rc;
        }
        ++at;
        p += fixed_width(b);
    }
    doc.resize(at);
    return 0;
}

// decode_document's sections that bear the names, in the names' order,
// appended to doc.
template <class Fixed, class Variable>
static int decode_named(qsm_m& q, const Q_TABLE_SCHEMA& schema, Fixed fixed_of, Variable variable_of,
                        const std::vector<std::string>& names, std::vector<section_t>& doc) {
    std::string fixed;
    if (int rc = fixed_of(fixed); rc != 0) return damaged_or(rc, -4104);
    const unsigned char* rec = reinterpret_cast<const unsigned char*>(fixed.data());
    for (const std::string& name : names) {
        int p = 0;
        for (const Basic_Section& b : schema.BS) {
            if (name == b.secName) {
                if (int rc = decode_into(q, b, rec + p, variable_of, doc.emplace_back()); rc != 0) {
                    doc.pop_back();
                    return rc;
                }
            }
            p += fixed_width(b);
        }
    }
    return 0;
}

template <class Fixed, class Variable>
static int decode_section(qsm_m& q, const Q_TABLE_SCHEMA& schema, Fixed fixed_of, Variable variable_of,
                          const std::string& secName, section_t& section) {
    std::string fixed;
    if (int rc = fixed_of(fixed); rc != 0) return damaged_or(rc, -4111);
    const unsigned char* rec = reinterpret_cast<const unsigned char*>(fixed.data());
    section.secName = secName;
    const Basic_Section* b = nullptr;
    int p = 0;
    if (locate_section(schema, secName, b, p) != 0 || b == nullptr) return -4111;
    std::string v;
    if (b->_static_section) {
        unpack_static(q, *b, rec + p, v);
    } else {
        q_rec_t r = get_u32(rec + p);
        if (int rc = r != 0 ? variable_of(r, v) : 0; rc != 0) return damaged_or(rc, -4111);
    }
    section.secVal = v;
    section.secLen = static_cast<std::int32_t>(v.size());
    return 0;
}

// The record readers of the single reads, for the decoders above.
static auto fixed_reader(qsm_m& q, DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                         const q_rec_t& did) {
    return [&q, txn, &table, &schema, &did](std::string& fixed) {
        int len = 0;
        return read_fixed(q, txn, table, schema, did, fixed, len);
    };
}

static auto variable_reader(DB_TXN* txn, const Q_TABLEHandler& table) {
    return [txn, &table](q_rec_t r, std::string& v) { return read_variable(txn, table.VARIABLE_SEC_DB, r, v); };
}

int qsm_m::ReadDocument(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const q_rec_t& did,
                        std::vector<section_t>& doc) {
    std::string fixed;
    return decode_document(
        *this, schema,
        fixed_reader(*this, txn, table, schema, did), variable_reader(txn, table), doc, doc.size(), fixed);
}

int qsm_m::ReadSections(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const q_rec_t& did,
                        const std::vector<std::string>& names, std::vector<section_t>& doc) {
    return decode_named(
        *this, schema,
        fixed_reader(*this, txn, table, schema, did), variable_reader(txn, table), names, doc);
}

int qsm_m::ReadSection(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const q_rec_t& did,
                       const std::string& secName, section_t& section) {
    return decode_section(
        *this, schema,
        fixed_reader(*this, txn, table, schema, did), variable_reader(txn, table), secName,
        section);
}

// Compared in stored form: the texts a read gives back (floats with six
// digits) cannot tell apart values the record keeps apart.
int qsm_m::HoldsPKeyValues(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const q_rec_t& did,
                           const std::vector<section_t>& asked, bool& holds) {
    holds = false;
    int len = 0;
    std::string fixed;
    if (int rc = read_fixed(*this, txn, table, schema, did, fixed, len); rc != 0) return damaged_or(rc, -4104);
    const unsigned char* rec = reinterpret_cast<const unsigned char*>(fixed.data());
    for (const std::string& name : schema.PK) {
        const Basic_Section* b = nullptr;
        int p = 0;
        if (locate_section(schema, name, b, p) != 0 || b == nullptr) return -4111;
        std::string v;
        for (const section_t& s : asked)
            if (s.secName == name) {
                v = s.secVal;
                break;
            }
        if (b->_static_section) {
            const int w = fixed_width(*b);
            std::string packed(static_cast<std::size_t>(w), '\0');
            // A value the store would refuse is held by no document.
            if (pack_static(*this, *b, v, reinterpret_cast<unsigned char*>(packed.data()), w) != 0 ||
                std::memcmp(packed.data(), rec + p, static_cast<std::size_t>(w)) != 0)
                return 0;
        } else {
            std::string stored;
            q_rec_t r = get_u32(rec + p);
            if (int rc = r != 0 ? read_variable(txn, table.VARIABLE_SEC_DB, r, stored) : 0; rc != 0)
                return damaged_or(rc, -4111);
            if (stored != v) return 0;
        }
    }
    holds = true;
    return 0;
}

int qsm_m::UpdateDocument(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                          const std::vector<section_t>& doc, const q_rec_t& did) {
    note_tables_changed();
    int len = 0;
    std::string fixed;
    if (int rc = read_fixed(*this, txn, table, schema, did, fixed, len); rc != 0) return damaged_or(rc, -4105);
    unsigned char* rec = reinterpret_cast<unsigned char*>(fixed.data());

    // Static values first, in memory: a refused value leaves the document
    // as it was.
    for (const section_t& s : doc) {
        int p = 0;
        for (const Basic_Section& b : schema.BS) {
            if (b._static_section && s.secName == b.secName) {
                int rc = pack_static(*this, b, s.secVal, rec + p, len - p);
                if (rc != 0) return rc;
            }
            p += fixed_width(b);
        }
    }
    for (const section_t& s : doc) {
        int p = 0;
        for (const Basic_Section& b : schema.BS) {
            if (!b._static_section && s.secName == b.secName) {
                q_rec_t r = get_u32(rec + p);
                std::string img;
                variable_image(s, img);
                int rc;
                if (r != 0) {
                    int old = 0;
                    rc = varRecordLen(txn, table.VARIABLE_SEC_DB, r, old);
                    if (rc != 0) return rc;
                    rc = updateRecord(txn, table.VARIABLE_SEC_DB, r, old + 4, static_cast<int>(img.size()), img.data());
                    if (rc != 0) return rc;
                } else {
                    rc = putRecord(txn, table.VARIABLE_SEC_DB, static_cast<int>(img.size()), img.data(), r);
                    if (rc != 0) return rc;
                    put_u32(rec + p, r);
                }
            }
            p += fixed_width(b);
        }
    }
    if (updateRecord(txn, table.STATIC_SEC_DB, did, len, len, fixed.data()) != 0) return -4105;
    return 0;
}

int qsm_m::DeleteDocument(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const q_rec_t& did) {
    note_tables_changed();
    int len = 0;
    std::string fixed;
    if (int rc = read_fixed(*this, txn, table, schema, did, fixed, len); rc != 0) return damaged_or(rc, -4102);
    const unsigned char* rec = reinterpret_cast<const unsigned char*>(fixed.data());
    int p = 0;
    for (const Basic_Section& b : schema.BS) {
        if (!b._static_section) {
            q_rec_t r = get_u32(rec + p);
            if (r != 0 && delRecord(txn, table.VARIABLE_SEC_DB, r) != 0) return -4102;
        }
        p += fixed_width(b);
    }
    if (delRecord(txn, table.STATIC_SEC_DB, did) != 0) return -4102;
    return DecreaseDocumentCount(txn, table);
}

int qsm_m::varRecordID(DB_TXN* txn, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema, const q_rec_t& did,
                       const std::string& secName, q_rec_t& recno) {
    int len = 0;
    std::string fixed;
    if (int rc = read_fixed(*this, txn, table, schema, did, fixed, len); rc != 0) return damaged_or(rc, -4111);
    const unsigned char* rec = reinterpret_cast<const unsigned char*>(fixed.data());
    const Basic_Section* b = nullptr;
    int p = 0;
    if (locate_section(schema, secName, b, p) != 0) return -4111;
    if (b == nullptr) return 0;  // no such section: `recno` is left as it was
    if (b->_static_section) return -4111;
    recno = get_u32(rec + p);
    return 0;
}

namespace {

// 0, Berkeley DB's code (DB_NOTFOUND: no count stored), kBadArgument or
// kDamaged.
int read_count(DB* db, DB_TXN* txn, std::uint64_t& n) {
    if (db == nullptr) return kBadArgument;
    unsigned char b[8] = {0};
    DBT k = dbt(QSM_DOC_COUNT_KEY), v = bdb::dbt_user(b, sizeof b);
    int rc = db->get(db, txn, &k, &v, 0);
    if (rc == DB_BUFFER_SMALL) return kDamaged;
    if (rc != 0) return rc;
    qsm_internal::ByteReader r(b, v.size);
    n = r.u64();
    if (!r.ok || r.left() != 0) return kDamaged;
    return 0;
}

int write_count(DB* db, DB_TXN* txn, std::uint64_t n) {
    qsm_internal::ByteWriter w;
    w.u64(n);
    DBT k = dbt(QSM_DOC_COUNT_KEY), v = dbt(w.buf);
    return db->put(db, txn, &k, &v, 0);
}

}  // namespace

int qsm_m::DocumentCount(const Q_TABLEHandler& table, unsigned long& count) {
    std::uint64_t n = 0;
    pause_bulk_for(table.STATS_DB);
    int rc = read_count(table.STATS_DB, nullptr, n);
    if (rc == DB_NOTFOUND) {
        count = 0;
        return 0;
    }
    if (rc != 0) return damaged_or(rc, -4106);
    count = static_cast<unsigned long>(n);
    return 0;
}

namespace {

// Adds delta to the stored count in one step with no writer in between
// (several writers of one table in concurrent-store mode); a missing count
// is 0, and a count of 0 is not decreased. 0, kDamaged, or `code`.
int adjust_count(qsm_m& q, DB_TXN* txn, DB* db, int delta, int code) {
    // A bulk load's cursor would hold this write up for ever.
    q.PauseBulkLoad();
    bool damaged = false;
    auto add = [&](const DBT* cur, std::string& next) {
        std::uint64_t n = 0;
        if (cur != nullptr) {
            qsm_internal::ByteReader r(cur->data, cur->size);
            n = r.u64();
            damaged = !r.ok || r.left() != 0;
            if (damaged) return false;
        }
        if (delta < 0 && n == 0) return false;
        qsm_internal::ByteWriter w;
        w.u64(delta < 0 ? n - 1 : n + 1);
        next = w.buf;
        return true;
    };
    if (qsm_internal::update_value(q.QDBH.dbenv, q.QDBH.logging, db, txn, QSM_DOC_COUNT_KEY, add) ==
        qsm_internal::Update::kDone)
        return 0;
    return damaged ? kDamaged : code;
}

}  // namespace

int qsm_m::IncreaseDocumentCount(DB_TXN* txn, const Q_TABLEHandler& table) {
    note_tables_changed();
    return adjust_count(*this, txn, table.STATS_DB, 1, -4107);
}

int qsm_m::DecreaseDocumentCount(DB_TXN* txn, const Q_TABLEHandler& table) {
    note_tables_changed();
    return adjust_count(*this, txn, table.STATS_DB, -1, -4108);
}

int qsm_m::SetDocumentCount(DB_TXN* txn, const Q_TABLEHandler& table, unsigned long count) {
    note_tables_changed();
    PauseBulkLoad();
    std::uint64_t n = 0;
    int rc = read_count(table.STATS_DB, txn, n);
    // A damaged count is replaced whole.
    if (rc != 0 && rc != DB_NOTFOUND && rc != kDamaged) return -4109;
    return write_count(table.STATS_DB, txn, count) == 0 ? 0 : -4109;
}

// ---- document walks (qsm/document_walk.h)

namespace {

constexpr std::size_t kRunBytes = 64u << 10;

}  // namespace

void RecordWalk::close() {
    if (cur_ != nullptr) cur_->close(cur_);
    cur_ = nullptr;
    db_ = nullptr;
    for (Run& r : runs_) r.items.clear();
}

int RecordWalk::fetch(q_rec_t recno, Run& run) {
    run.items.clear();
    if (run.mem.empty()) run.mem.resize(kRunBytes / sizeof(std::uint32_t));
    db_recno_t r = recno;
    DBT key = bdb::dbt_recno(r);
    DBT data = bdb::dbt_user(run.mem.data(), run.mem.size() * sizeof(std::uint32_t));
    int rc = cur_->get(cur_, &key, &data, DB_SET | DB_MULTIPLE_KEY);
    if (rc != 0) return rc;
    void* p = nullptr;
    DB_MULTIPLE_INIT(p, &data);
    for (;;) {
        db_recno_t n = 0;
        void* d = nullptr;
        u_int32_t len = 0;
        DB_MULTIPLE_RECNO_NEXT(p, &data, n, d, len);
        if (p == nullptr) break;
        run.items.emplace_back(n, std::string_view(static_cast<const char*>(d), len));
    }
    run.used = ++clock_;
    return 0;
}

int RecordWalk::get(DB* db, q_rec_t recno, std::string_view& data) {
    if (db == nullptr) return kBadArgument;
    if (db != db_) {
        close();
        if (int rc = db->cursor(db, nullptr, &cur_, 0); rc != 0) {
            cur_ = nullptr;
            return rc;
        }
        db_ = db;
    }
    auto find = [&](Run& run) {
        if (run.items.empty() || recno < run.items.front().first || recno > run.items.back().first) return 1;
        // A run of consecutive record numbers is indexed by the number.
        const std::size_t guess = recno - run.items.front().first;
        auto it = guess < run.items.size() && run.items[guess].first == recno
                      ? run.items.begin() + static_cast<std::ptrdiff_t>(guess)
                      : std::lower_bound(run.items.begin(), run.items.end(), recno,
                                         [](const auto& item, q_rec_t n) { return item.first < n; });
        run.used = ++clock_;
        if (it == run.items.end() || it->first != recno) return static_cast<int>(DB_NOTFOUND);
        data = it->second;
        return 0;
    };
    for (Run& run : runs_)
        if (int rc = find(run); rc != 1) return rc;
    Run* oldest = &runs_[0];
    for (Run& run : runs_)
        if (run.used < oldest->used) oldest = &run;
    int rc = fetch(recno, *oldest);
    if (rc == DB_BUFFER_SMALL) {
        // One record larger than a run: read alone.
        db_recno_t r = recno;
        DBT key = bdb::dbt_recno(r), d = bdb::dbt_malloc();
        if ((rc = cur_->get(cur_, &key, &d, DB_SET)) != 0) return rc;
        big_.assign(static_cast<const char*>(d.data), d.size);
        std::free(d.data);
        data = big_;
        return 0;
    }
    if (rc != 0) return rc;
    rc = find(*oldest);
    return rc == 1 ? static_cast<int>(DB_NOTFOUND) : rc;
}

int KeyWalk::next(DBC* cursor, std::string_view& key, q_rec_t& did) {
    if (tool_stop::Requested()) return DB_NOTFOUND;
    std::string_view value;
    if (int rc = next_entry(cursor, key, value); rc != 0) return rc;
    pkentity_t e{};
    std::memcpy(&e.DID, value.data(), value.size() < sizeof e.DID ? value.size() : sizeof e.DID);
    did = e.DID;
    return 0;
}

int KeyWalk::next_entry(DBC* cursor, std::string_view& key, std::string_view& value) {
    if (end_) return DB_NOTFOUND;
    if (cursor == nullptr) return kBadArgument;
    void* k = nullptr;
    void* d = nullptr;
    u_int32_t klen = 0, dlen = 0;
    if (at_ != nullptr) DB_MULTIPLE_KEY_NEXT(at_, &data_, k, klen, d, dlen);
    while (at_ == nullptr) {
        if (mem_.empty()) mem_.resize(kRunBytes / sizeof(std::uint32_t));
        DBT key_out = bdb::dbt_out();
        data_ = bdb::dbt_user(mem_.data(), mem_.size() * sizeof(std::uint32_t));
        const int rc = cursor->get(cursor, &key_out, &data_, DB_NEXT | DB_MULTIPLE_KEY);
        if (rc == DB_BUFFER_SMALL) {
            // One entry larger than the buffer: room for it, and again.
            mem_.resize((data_.size + sizeof(std::uint32_t) - 1) / sizeof(std::uint32_t) + 1024);
            continue;
        }
        if (rc == DB_NOTFOUND) end_ = true;
        if (rc != 0) return rc;
        DB_MULTIPLE_INIT(at_, &data_);
        if (at_ != nullptr) DB_MULTIPLE_KEY_NEXT(at_, &data_, k, klen, d, dlen);
    }
    key = std::string_view(static_cast<const char*>(k), klen);
    value = std::string_view(static_cast<const char*>(d), dlen);
    return 0;
}

void DocumentWalk::Close() {
    fixed_.close();
    variable_.close();
}

int DocumentWalk::readFixed(q_rec_t did, std::string& fixed) {
    int len = 0;
    q_.fixRecordLen(schema_, len);
    q_.PauseBulkLoad();
    std::string_view rec;
    if (int rc = fixed_.get(table_.STATIC_SEC_DB, did, rec); rc != 0) return rc;
    if (rec.size() > static_cast<std::size_t>(len)) return kDamaged;
    fixed.assign(static_cast<std::size_t>(len) + 1, '\0');
    fixed.replace(0, rec.size(), rec);
    return 0;
}

int DocumentWalk::readVariable(q_rec_t r, std::string& v) {
    std::string_view rec;
    if (int rc = variable_.get(table_.VARIABLE_SEC_DB, r, rec); rc != 0) return rc;
    return variable_value(rec, v);
}

int DocumentWalk::ReadDocument(q_rec_t did, std::vector<section_t>& doc) {
    return decode_document(
        q_, schema_, [&](std::string& fixed) { return readFixed(did, fixed); },
        [&](q_rec_t r, std::string& v) { return readVariable(r, v); }, doc, doc.size(), fixed_text_);
}

int DocumentWalk::ReadDocumentOver(q_rec_t did, std::vector<section_t>& doc) {
    return decode_document(
        q_, schema_, [&](std::string& fixed) { return readFixed(did, fixed); },
        [&](q_rec_t r, std::string& v) { return readVariable(r, v); }, doc, 0, fixed_text_);
}

int DocumentWalk::ReadSection(q_rec_t did, const std::string& secName, section_t& section) {
    return decode_section(
        q_, schema_, [&](std::string& fixed) { return readFixed(did, fixed); },
        [&](q_rec_t r, std::string& v) { return readVariable(r, v); }, secName, section);
}
