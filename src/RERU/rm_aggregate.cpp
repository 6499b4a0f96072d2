// MIN, MAX, SUM, AVG and COUNT over the term store of one section index.
// The term store's keys are the section's values; the first u32 of each
// term's posting header is the number of documents that hold the value.
#include <cstdint>
#include <cstring>
#include <db.h>
#include <sstream>
#include <string>

#include "qsm/bdb_dbt.h"
#include "reru/rm_m.h"
#include "share/byte_coding.h"
#include "share/index_type.h"

namespace {

// Uses the stream's default format: integers come out in full, a float or double with six
// significant digits, so 1234567.0 becomes 1.23457e+06.
template <typename T>
std::string stream_text(const T& v) {
    std::ostringstream os;
    os << v;
    return os.str();
}

bool numeric(int type) { return type == QTYPE_QINT || type == QTYPE_QUINT || type == QTYPE_QFLOAT; }

}  // namespace

// Each overload marks the result as found, so code that wants to report "no result" must clear
// found after calling it, not before.
void revo_result_t::setValue(int v) { value = stream_text(v), found = true; }
void revo_result_t::setValue(unsigned int v) { value = stream_text(v), found = true; }
void revo_result_t::setValue(float v) { value = stream_text(v), found = true; }
void revo_result_t::setValue(const std::string& v) { value = v, found = true; }
void revo_result_t::setValue(long long v) { value = stream_text(v), found = true; }
void revo_result_t::setValue(unsigned long long v) { value = stream_text(v), found = true; }
void revo_result_t::setValue(double v) { value = stream_text(v), found = true; }

// Opens the index and one cursor for the call and closes both on each path after a successful
// open. The caller's transaction is not used: neither the index nor the cursor is opened with it.
int rm_m::REVO_Aggregation_Function(DB_TXN* /*txn*/, const Q_TABLEHandler& table, const Q_TABLE_SCHEMA& schema,
                                    const std::string& secName, const revo_function_t& function,
                                    revo_result_t& result) {
    int type = 0;
    int rc = get_secType(schema, secName, type);
    if (rc != 0) return rc;
    result.setType(type);
    Q_IDXHandler idx;
    rc = OpenIndex(table, schema, secName, bt_compare_t(), idx);
    if (rc != 0) return rc;
    DBC* cursor = nullptr;
    rc = CreateCursor(idx, &cursor);
    if (rc != 0) {
        const int crc = CloseIndex(idx);
        return crc != 0 ? crc : rc;
    }

    // These two are refilled by each cursor read, and the lambdas below look at whatever the last
    // read left there. Call them only after a read that returned 0.
    DBT key = bdb::dbt_out(), data = bdb::dbt_out();
    auto term = [&]() { return std::string(static_cast<const char*>(key.data), key.size); };
    // A posting shorter than four bytes has no document number to read and counts as 0, so its
    // term adds nothing to any total.
    auto df = [&]() { return data.size >= 4 ? coding::get_u32(data.data) : std::uint32_t(0); };
    // Numeric terms are parsed and written out again; text, date, QXML and QEVAL terms are
    // returned as stored. For any other type, such as QBOOL, the result is left untouched.
    auto put_term = [&](const std::string& t) {
        switch (type) {
            case QTYPE_QINT: result.setValue(str2i(t)); break;
            case QTYPE_QUINT: result.setValue(str2ui(t)); break;
            case QTYPE_QFLOAT: result.setValue(str2f(t)); break;
            case QTYPE_QCHAR:
            case QTYPE_QSTRING:
            case QTYPE_QDATE:
            case QTYPE_QXML:
            case QTYPE_QEVAL: result.setValue(t); break;
            default: break;
        }
    };

    int status = 0;
    switch (function.func) {
        case revo_function_t::kMin:
        case revo_function_t::kMax: {
            // One read is enough because the store keeps its keys sorted. The answer therefore
            // follows the index's key order; no values are compared here.
            const int r = cursor->get(cursor, &key, &data, function.func == revo_function_t::kMin ? DB_FIRST : DB_LAST);
            if (r == DB_NOTFOUND)
                result.found = false;
            else if (r != 0)
                status = r;
            else
                put_term(term());
            break;
        }
        case revo_function_t::kSum:
        case revo_function_t::kAvg:
        case revo_function_t::kCount: {
            // COUNT works for any type, since it never reads the term. The break, rather than a
            // return, lets the closing calls below still run.
            if (function.func != revo_function_t::kCount && !numeric(type)) {
                status = -4603;
                break;
            }
            // Sums are kept in 64 bits (integers) or double precision.
            long long isum = 0;
            unsigned long long usum = 0;
            double fsum = 0;
            unsigned long long count = 0;
            int r;
            // A new cursor's first DB_NEXT lands on the first key. Each term is weighted by its
            // documents: 5 held by three and 7 held by two give count 5, SUM 29 and an integer AVG
            // of 5.
            while ((r = cursor->get(cursor, &key, &data, DB_NEXT)) == 0) {
                const std::uint32_t n = df();
                count += n;
                if (function.func == revo_function_t::kCount) continue;
                const std::string t = term();
                if (type == QTYPE_QINT)
                    isum += static_cast<long long>(str2i(t)) * n;
                else if (type == QTYPE_QUINT)
                    usum += static_cast<unsigned long long>(str2ui(t)) * n;
                else
                    fsum += static_cast<double>(str2f(t)) * n;
            }
            // DB_NOTFOUND is the normal end of the walk; any other code means the totals are
            // partial, so no value is set from them.
            if (r != DB_NOTFOUND) {
                status = r;
                break;
            }
            if (function.func == revo_function_t::kCount) {
                result.setValue(count);
                result.count = static_cast<unsigned int>(count);
            } else if (function.func == revo_function_t::kSum) {
                if (type == QTYPE_QINT)
                    result.setValue(isum);
                else if (type == QTYPE_QUINT)
                    result.setValue(usum);
                else
                    result.setValue(fsum);
                // Must follow setValue, which has just set found. COUNT differs: an empty index is
                // a found result of 0.
                if (count == 0) result.found = false;
            } else if (count == 0) {
                result.found = false;
            } else if (type == QTYPE_QINT) {
                // The cast keeps the division signed; with an unsigned count, a negative sum would
                // be converted to a huge positive number. The quotient drops its fraction: -7 over
                // 2 gives -3.
                result.setValue(isum / static_cast<long long>(count));
            } else if (type == QTYPE_QUINT) {
                result.setValue(usum / count);
            } else {
                result.setValue(fsum / static_cast<double>(count));
            }
            break;
        }
        default: break;
    }
    // The cursor goes before the index it reads. A failed close outranks the status of the
    // aggregation itself.
    const int ccur = CloseCursor(cursor);
    const int cidx = CloseIndex(idx);
    if (ccur != 0) return -4141;
    if (cidx != 0) return cidx;
    return status;
}
