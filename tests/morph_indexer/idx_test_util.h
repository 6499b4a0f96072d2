// Shared helpers of the indexer tests: a term array, options, and running
// one request into readable (key, kind, word number) triples. Each test
// owns its term array; the indexer's own tables and stop-word sets are
// process-wide, and every test case runs in a process of its own.
#pragma once

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "idx/IDX_user.h"

struct IdxTerm {
    std::string key;
    unsigned psg;
    unsigned word;
    bool operator==(const IdxTerm& o) const { return std::tie(key, psg, word) == std::tie(o.key, o.psg, o.word); }
};

inline std::ostream& operator<<(std::ostream& os, const IdxTerm& t) {
    return os << "{" << t.key << "," << t.psg << "," << t.word << "}";
}

class TermArray {
public:
    TermArray() : t_(IDX_AllocPostInfo(IDX_MAX_TERMS)) {}
    ~TermArray() { IDX_FreePostInfo(t_, IDX_MAX_TERMS); }
    TermArray(const TermArray&) = delete;
    TermArray& operator=(const TermArray&) = delete;
    POSTINFO* get() { return t_; }
    POSTINFO& operator[](int i) { return t_[i]; }

private:
    POSTINFO* t_;
};

inline STRUCT_OPTION_IDX NoOptions() {
    STRUCT_OPTION_IDX o;
    std::memset(&o, 0, sizeof o);
    return o;
}

inline std::string KeyOf(const POSTINFO& p) { return std::string(p.key, p.keyLen); }

// Runs one request on a copy of value and returns its terms.
inline std::vector<IdxTerm> Extract(TermArray& arr, unsigned char req, const std::string& value,
                                    STRUCT_OPTION_IDX opt = NoOptions(), int* count = nullptr) {
    std::vector<char> copy(value.begin(), value.end());
    copy.push_back('\0');
    int n = IDX_MainProc(req, copy.data(), arr.get(), 1, opt);
    if (count) *count = n;
    std::vector<IdxTerm> out;
    for (int i = 0; i < n; ++i) out.push_back({KeyOf(arr[i]), arr[i].psgNum, arr[i].wordNum});
    return out;
}
