// Aggregates over grouped result documents.
#include "imql/revo_aggregate.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <numeric>

#include "imql/revo_types.h"
#include "varivuz/QRedo.h"
#include "share/diagnostics.h"

namespace {

// Collapses the documents of an answer into one document per group, with the requested aggregates
// appended as extra sections. DO_Aggregate first turns each aggregate expression of the request
// into an Aggregate record and checks its type. It then sorts document positions by the GROUP BY
// values, cuts them into groups and has evaluate() compute each aggregate over each group. Every
// check comes before the documents are replaced, so an error code leaves them as they were.
// Section positions are looked up once, in the first document, and reused for all the others.
struct Aggregate {
    int func;
    std::string arg;
    bool distinct;
    int type;  // the argument's data-type code (SUM, AVG, MAX, MIN)
    // Section name of the result, rebuilt from the parsed parts rather than copied from the
    // request.
    std::string name;
};

// Any code other than the first four yields "MIN", so callers must rule out REVO_AGG_NONE and
// REVO_AGG_WRONG first.
const char* func_name(int func) {
    switch (func) {
        case REVO_AGG_SUM: return "SUM";
        case REVO_AGG_AVG: return "AVG";
        case REVO_AGG_COUNT: return "COUNT";
        case REVO_AGG_MAX: return "MAX";
        default: return "MIN";
    }
}

// %f writes six decimals, so 2.5 becomes "2.500000". The largest finite double needs a little over
// 300 characters, which the buffer holds.
std::string float_text(double v) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%f", v);
    return buf;
}

// The position of the last section of the first document named exactly
// like the argument; the first section when none is.
std::size_t argument_position(const Cdocument_t& first, const std::string& arg) {
    std::size_t pos = 0;
    for (std::size_t k = 0; k < first.sections.size(); ++k)
        if (first.sections[k].section_name == arg) pos = k;
    return pos;
}

// The shared empty string lets a reference be returned even when a document has fewer sections
// than the first one; such a document counts as having an empty value.
const std::string& value_at(const Cdocument_t& d, std::size_t pos) {
    static const std::string empty;
    return pos < d.sections.size() ? d.sections[pos].section_value : empty;
}

// Sorts the vector in place and moves the distinct values to its front. What lies behind the
// returned count is leftover, so a caller that goes on using the vector has to cut it to that
// length.
template <class T>
std::size_t distinct_count(std::vector<T>& values) {
    std::sort(values.begin(), values.end());
    return static_cast<std::size_t>(std::unique(values.begin(), values.end()) - values.begin());
}

std::string number_text(std::int64_t v) { return std::to_string(v); }

double total(const std::vector<double>& v) { return std::accumulate(v.begin(), v.end(), 0.0); }

// Integer sums stop at the limits of 64 bits instead of wrapping.
std::int64_t total(const std::vector<std::int64_t>& v) {
    std::int64_t sum = 0;
    // An addition can only overflow when both operands have the same sign, so the sign of x tells
    // which limit was passed: INT64_MAX plus 1 stays INT64_MAX. Later values of the other sign
    // still move the sum away from the limit.
    for (std::int64_t x : v)
        if (__builtin_add_overflow(sum, x, &sum)) sum = x < 0 ? INT64_MIN : INT64_MAX;
    return sum;
}
std::string number_text(double v) { return float_text(v); }

// SUM, AVG, MAX or MIN of a group's numbers; with DISTINCT the sum of the
// distinct values, divided for AVG by the number of distinct value texts.
template <class T>
std::string numeric_aggregate(const Aggregate& a, std::vector<T> v, std::vector<std::string> texts) {
    // Dereferencing the result needs at least one value; DO_Aggregate never builds an empty group.
    if (a.func == REVO_AGG_MAX) return number_text(*std::max_element(v.begin(), v.end()));
    if (a.func == REVO_AGG_MIN) return number_text(*std::min_element(v.begin(), v.end()));
    std::size_t n = v.size();
    if (a.distinct) {
        n = distinct_count(texts);
        v.resize(distinct_count(v));
    }
    const T sum = total(v);
    if (a.func == REVO_AGG_SUM) return number_text(sum);
    // The division is done in double even for integer columns: 1 and 2 average to "1.500000",
    // while their SUM prints as "3".
    return float_text(static_cast<double>(sum) / static_cast<double>(n));
}

// The value of one aggregate over one group of documents.
std::string evaluate(const Aggregate& a, const std::vector<Cdocument_t>& docs, const std::vector<std::size_t>& group,
                     std::size_t pos) {
    std::vector<std::string> texts;
    // One text per document of the group, empty ones included, so a plain COUNT is the group's
    // size whatever its argument names.
    for (std::size_t i : group) texts.push_back(value_at(docs[i], pos));
    if (a.func == REVO_AGG_COUNT) return std::to_string(a.distinct ? distinct_count(texts) : texts.size());
    // Text columns compare byte by byte, so "9" is greater than "10" here. check_type() has
    // already turned away SUM and AVG for these types.
    if (a.type == REVO_QSTRING || a.type == REVO_QCHAR) {  // MAX and MIN only
        return a.func == REVO_AGG_MAX ? *std::max_element(texts.begin(), texts.end())
                                      : *std::min_element(texts.begin(), texts.end());
    }
    if (a.type == REVO_QFLOAT) {
        std::vector<double> v;
        for (const std::string& t : texts) v.push_back(RevoReadDouble(t));
        return numeric_aggregate(a, std::move(v), std::move(texts));
    }
    std::vector<std::int64_t> v;
    for (const std::string& t : texts)
        v.push_back(a.type == REVO_QUINT ? static_cast<std::int64_t>(RevoReadUInt(t)) : RevoReadInt(t));
    return numeric_aggregate(a, std::move(v), std::move(texts));
}

int check_type(const Aggregate& a) {
    const bool numeric = RevoIsNumeric(a.type);
    if ((a.func == REVO_AGG_SUM || a.func == REVO_AGG_AVG) && !numeric) {
        DiagText(DiagStream::Out) << (a.func == REVO_AGG_SUM ? "sum(" : "avg(") << a.arg << ") : failed, unsupported type."
                  << std::endl;
        return -9001;
    }
    if ((a.func == REVO_AGG_MAX || a.func == REVO_AGG_MIN) && !numeric && a.type != REVO_QSTRING &&
        a.type != REVO_QCHAR) {
        DiagText(DiagStream::Out) << func_name(a.func) << "(" << a.arg << ") : failed, unsupported type." << std::endl;
        return -9002;
    }
    return 0;
}

}  // namespace

// Splits an expression such as "SUM(DISTINCT price)" into function code, argument "price" and the
// distinct flag. Without an opening parenthesis it is a plain section name: REVO_AGG_NONE is
// returned and the argument is left untouched. Function names must match in upper case.
int GetAggregateFunc(const std::string& expression, std::string& argument, bool& distinct) {
    distinct = false;
    const std::size_t open = expression.find('(');
    if (open == std::string::npos) return REVO_AGG_NONE;
    const std::size_t close = expression.find(')', open + 1);
    if (close == std::string::npos) return REVO_AGG_WRONG;
    argument = expression.substr(open + 1, close - open - 1);
    // The prefix counts only at the very start and with its one blank; its 9 characters are then
    // cut off.
    if (argument.rfind("DISTINCT ", 0) == 0) {
        argument.erase(0, 9);
        distinct = true;
    }
    const std::string name = expression.substr(0, open);
    // Relies on the five function codes being consecutive, from REVO_AGG_SUM to REVO_AGG_MIN.
    for (int f = REVO_AGG_SUM; f <= REVO_AGG_MIN; ++f)
        if (name == func_name(f)) return f;
    return REVO_AGG_WRONG;
}

int GetDataType(const std::string& name, const Cschema_info_t& schema, const std::vector<std::string>& tables) {
    // A schema handed in with sections is authoritative: a name it lacks is REVO_OTHER, and the
    // engine is not asked.
    if (!schema.basic_sections.empty()) {
        for (const Cbasic_section_t& b : schema.basic_sections)
            if (b.section_name == name) return RevoTypeCode(b.data_type);
        return REVO_OTHER;
    }
    std::vector<Cschema_info_t> schemas;
    QRedo engine;
    // A nonzero engine result is returned in place of a type code; DO_Aggregate takes a negative
    // value as an error.
    if (int rc = engine.Q_DBInfo(schemas, false); rc != 0) return rc;
    auto lists = [&](const Cschema_info_t& s) {
        return std::any_of(s.tables.begin(), s.tables.end(), [&](const Ctable_info_t& t) {
            return std::find(tables.begin(), tables.end(), t.table_name) != tables.end();
        });
    };
    // Schemas holding one of the queried tables move to the front, so their section wins when
    // another schema has one of the same name. The remaining schemas still serve as a fallback.
    std::stable_partition(schemas.begin(), schemas.end(), lists);
    for (const Cschema_info_t& s : schemas)
        for (const Cbasic_section_t& b : s.basic_sections)
            if (b.section_name == name) return RevoTypeCode(b.data_type);
    return REVO_OTHER;
}

int DO_Aggregate(const Cparameter_t& request, Cparameter_t& answer, const Cschema_info_t& schema) {
    DiagText(DiagStream::Out) << "************ aggregation processing *************" << std::endl;
    std::vector<Aggregate> aggs;
    for (const std::string& expr : request.section_namelist2) {
        Aggregate a{0, "", false, REVO_OTHER, ""};
        a.func = GetAggregateFunc(expr, a.arg, a.distinct);
        DiagText(DiagStream::Out) << " sec:" << a.arg << std::endl << "aggregation type: " << a.func << std::endl;
        if (a.func == REVO_AGG_NONE) continue;
        if (a.func == REVO_AGG_WRONG) return -9003;
        // COUNT needs no type, so its argument need not be a known section.
        if (a.func != REVO_AGG_COUNT) {
            a.type = GetDataType(a.arg, schema, request.table_namelist);
            if (a.type < 0) return a.type;
            if (int rc = check_type(a); rc != 0) return rc;
        }
        // MAX and MIN have no distinct form.
        const bool distinctName = a.distinct && a.func != REVO_AGG_MAX && a.func != REVO_AGG_MIN;
        // COUNT(DISTINCT city) keeps its full name, while MAX(DISTINCT price) is reported as
        // MAX(price).
        a.name = std::string(func_name(a.func)) + "(" + (distinctName ? "DISTINCT " : "") + a.arg + ")";
        aggs.push_back(std::move(a));
    }
    DiagText(DiagStream::Out) << std::string(49, '*') << std::endl;
    std::vector<Cdocument_t>& docs = answer.documents;
    if (aggs.empty() || docs.empty()) return 0;

    // Groups: runs of equal GROUP BY values after a stable byte-wise sort.
    const Cdocument_t& first = docs.front();
    // A GROUP BY name that the first document lacks adds no key. With no keys at all, less() is
    // always false and all documents form one group.
    std::vector<std::size_t> keys;
    for (const std::string& g : request.groupby_section_namelist)
        for (std::size_t k = 0; k < first.sections.size(); ++k)
            if (first.sections[k].section_name == g) keys.push_back(k);
    std::vector<std::size_t> order(docs.size());
    std::iota(order.begin(), order.end(), 0);
    auto less = [&](std::size_t a, std::size_t b) {
        for (std::size_t k : keys) {
            const int c = value_at(docs[a], k).compare(value_at(docs[b], k));
            if (c != 0) return c < 0;
        }
        return false;
    };
    std::stable_sort(order.begin(), order.end(), less);
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i : order) {
        // The order is already ascending, so i can only equal the group's first document or come
        // after it; one less() call therefore detects a new group. Values b, a, b sort to
        // positions 1, 0, 2 and give the groups {1} and {0, 2}.
        if (groups.empty() || less(groups.back().front(), i)) groups.emplace_back();
        groups.back().push_back(i);
    }

    std::vector<std::size_t> positions;
    for (const Aggregate& a : aggs) positions.push_back(argument_position(first, a.arg));
    std::vector<Cdocument_t> rows;
    rows.reserve(groups.size());
    for (const std::vector<std::size_t>& group : groups) {
        // Sections that are not grouped keep the values of the group's first document, which the
        // stable sort makes the earliest one in the answer.
        Cdocument_t row = docs[group.front()];
        for (std::size_t k = 0; k < aggs.size(); ++k) {
            Csection_t s;
            s.section_name = aggs[k].name;
            s.section_value = evaluate(aggs[k], docs, group, positions[k]);
            row.sections.push_back(std::move(s));
        }
        rows.push_back(std::move(row));
    }
    // Must come last: evaluate() reads docs for every group, and first refers into the old vector.
    docs = std::move(rows);
    answer.total_df = static_cast<std::uint32_t>(docs.size());
    DiagText(DiagStream::Out) << "documents.size(): " << docs.size() << std::endl;
    return 0;
}
