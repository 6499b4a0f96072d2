// Section definitions of a table schema: the stored section
// (`Basic_Section`), the index-only section fed from other sections
// (`Virtual_Section`) and the query-time union of sections (`Union_Section`).
//
// `Basic_Section` is a file format: the storage manager writes a schema's
// basic sections into the catalog as consecutive 2,332-byte images of this
// record and reads them back the same way. Integers are little-endian, text
// fields are NUL-terminated and the bytes after a text's NUL (and the padding
// bytes) carry no meaning. The record therefore has no owned pointers and
// stays trivially copyable; a plain byte copy is a valid copy.
//
// A text longer than its field is cut at the field's capacity (one byte is
// always left for the NUL); nothing is ever written past a field.
//
// Plain values: every record owns its texts and lists; nothing is shared
// between threads or processes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "share/index_type.h"

namespace qsm_detail {
// Copies `src` into the fixed field `dst` of `cap` bytes, cut at cap - 1
// bytes, and zero-fills the rest of the field.
inline void copy_field(char* dst, std::size_t cap, const char* src) {
    std::memset(dst, 0, cap);
    if (src == nullptr) return;
    std::size_t n = ::strnlen(src, cap - 1);
    std::memcpy(dst, src, n);
}
inline void copy_field(char* dst, std::size_t cap, const std::string& src) {
    std::memset(dst, 0, cap);
    std::size_t n = src.size() < cap - 1 ? src.size() : cap - 1;
    std::memcpy(dst, src.data(), n);
    dst[cap - 1] = '\0';
    // A NUL inside the text ends it, as every reader stops there.
}

// Sets the index options that basic and virtual sections share.
template <typename Section>
void set_index_options(Section& s, const std::string& alias, const std::string& idxType, const std::string& delimstring,
                       const std::string& delstring, bool stemming, bool hanja, bool stopword, bool removeElementTag,
                       bool indexBigram, int idxStartPosition, int idxEndPosition) {
    copy_field(s.alias, sizeof s.alias, alias);
    copy_field(s.idxType, sizeof s.idxType, idxType);
    copy_field(s.delimstring, sizeof s.delimstring, delimstring);
    copy_field(s.delstring, sizeof s.delstring, delstring);
    s.stemming = stemming;
    s.hanja = hanja;
    s.stopword = stopword;
    s.removeElementTag = removeElementTag;
    s.indexBigram = indexBigram;
    s.idxStartPosition = idxStartPosition;
    s.idxEndPosition = idxEndPosition;
}
}  // namespace qsm_detail

class Basic_Section {
public:
    char secName[256];
    char alias[256];
    char dataType[256];
    char idxType[256];
    char defValue[1024];
    char delimstring[128];
    char delstring[128];
    bool stemming;
    bool hanja;
    bool stopword;
    bool removeElementTag;
    bool indexBigram;
    std::int32_t idxStartPosition;
    std::int32_t idxEndPosition;
    std::int32_t _size;
    std::int32_t _type;
    bool _static_section;

    // Every text zero-filled, options false, range -1/-1 (no range: a 0/0
    // range would index the first character), `_size` 0, `_type` 6, not in
    // the fixed record.
    Basic_Section() { clear(); }

    Basic_Section(const std::string& _secName, const std::string& _dataType, const std::string& _idxType,
                  const std::string& _defValue) {
        clear();
        qsm_detail::copy_field(secName, sizeof secName, _secName);
        qsm_detail::copy_field(dataType, sizeof dataType, _dataType);
        qsm_detail::copy_field(idxType, sizeof idxType, _idxType);
        qsm_detail::copy_field(defValue, sizeof defValue, _defValue);
        derive();
    }

    Basic_Section(const std::string& _secName, const std::string& _alias, const std::string& _dataType,
                  const std::string& _idxType, const std::string& _defValue, const std::string& _delimstring,
                  const std::string& _delstring, bool _stemming, bool _hanja, bool _stopword, bool _removeElementTag,
                  bool _indexBigram, int _idxStartPosition, int _idxEndPosition) {
        clear();
        qsm_detail::copy_field(secName, sizeof secName, _secName);
        qsm_detail::copy_field(dataType, sizeof dataType, _dataType);
        qsm_detail::copy_field(defValue, sizeof defValue, _defValue);
        qsm_detail::set_index_options(*this, _alias, _idxType, _delimstring, _delstring, _stemming, _hanja, _stopword,
                                      _removeElementTag, _indexBigram, _idxStartPosition, _idxEndPosition);
        derive();
    }

    void clear() {
        // The whole image, padding included, so that stored images are
        // deterministic.
        std::memset(static_cast<void*>(this), 0, sizeof(*this));
        idxStartPosition = -1;
        idxEndPosition = -1;
        _size = 0;
        _type = QTYPE_QSTRING;
        _static_section = false;
    }

    // `_type`, `_size` and `_static_section` from `dataType`: the fixed
    // types have their width in the record, QCHAR the one in its brackets.
    void derive() {
        _type = DataTypeCode(dataType);
        _size = 0;
        _static_section = false;
        switch (_type) {
            case QTYPE_QINT:
            case QTYPE_QUINT:
            case QTYPE_QFLOAT:
            case QTYPE_QDATE:
                _size = 4;
                _static_section = true;
                break;
            case QTYPE_QBOOL:
                _size = 1;
                _static_section = true;
                break;
            case QTYPE_QCHAR: {
                _static_section = true;
                const char* lb = std::strchr(dataType, '[');
                if (lb != nullptr) {
                    long v = std::strtol(lb + 1, nullptr, 10);
                    _size = (v > 0 && v < 0x7FFFFFFF) ? static_cast<std::int32_t>(v) : 0;
                }
                break;
            }
            default: break;
        }
    }
};

// The record is stored as it lies in memory: fix its layout here.
static_assert(sizeof(Basic_Section) == 2332, "Basic_Section image is 2332 bytes");
static_assert(std::is_standard_layout_v<Basic_Section> && std::is_trivially_copyable_v<Basic_Section>);
static_assert(offsetof(Basic_Section, secName) == 0);
static_assert(offsetof(Basic_Section, alias) == 256);
static_assert(offsetof(Basic_Section, dataType) == 512);
static_assert(offsetof(Basic_Section, idxType) == 768);
static_assert(offsetof(Basic_Section, defValue) == 1024);
static_assert(offsetof(Basic_Section, delimstring) == 2048);
static_assert(offsetof(Basic_Section, delstring) == 2176);
static_assert(offsetof(Basic_Section, stemming) == 2304);
static_assert(offsetof(Basic_Section, hanja) == 2305);
static_assert(offsetof(Basic_Section, stopword) == 2306);
static_assert(offsetof(Basic_Section, removeElementTag) == 2307);
static_assert(offsetof(Basic_Section, indexBigram) == 2308);
static_assert(offsetof(Basic_Section, idxStartPosition) == 2312);
static_assert(offsetof(Basic_Section, idxEndPosition) == 2316);
static_assert(offsetof(Basic_Section, _size) == 2320);
static_assert(offsetof(Basic_Section, _type) == 2324);
static_assert(offsetof(Basic_Section, _static_section) == 2328);
static_assert(sizeof(bool) == 1 && sizeof(std::int32_t) == 4);

class Virtual_Section {
public:
    char virsecName[256];
    char alias[256];
    char idxType[256];
    char delimstring[128];
    char delstring[128];
    bool stemming;
    bool hanja;
    bool stopword;
    bool removeElementTag;
    bool indexBigram;
    std::int32_t idxStartPosition;
    std::int32_t idxEndPosition;
    std::vector<std::string> secList;

    // Empty texts, options false, range -1/-1 (no range), empty source list.
    Virtual_Section() { reset(); }

    Virtual_Section(const std::string& _virsecName, const std::string& _alias, const std::string& _idxType,
                    const std::string& _delimstring, const std::string& _delstring, bool _stemming, bool _hanja,
                    bool _stopword, bool _removeElementTag, bool _indexBigram, int _idxStartPosition,
                    int _idxEndPosition, const std::vector<std::string>& _secList) {
        reset();
        qsm_detail::copy_field(virsecName, sizeof virsecName, _virsecName);
        qsm_detail::set_index_options(*this, _alias, _idxType, _delimstring, _delstring, _stemming, _hanja, _stopword,
                                      _removeElementTag, _indexBigram, _idxStartPosition, _idxEndPosition);
        secList = _secList;
    }

    Virtual_Section(const Virtual_Section&) = default;
    Virtual_Section& operator=(const Virtual_Section&) = default;
    Virtual_Section(Virtual_Section&&) = default;
    Virtual_Section& operator=(Virtual_Section&&) = default;

private:
    void reset() {
        std::memset(virsecName, 0, sizeof virsecName);
        std::memset(alias, 0, sizeof alias);
        std::memset(idxType, 0, sizeof idxType);
        std::memset(delimstring, 0, sizeof delimstring);
        std::memset(delstring, 0, sizeof delstring);
        stemming = hanja = stopword = removeElementTag = indexBigram = false;
        idxStartPosition = -1;
        idxEndPosition = -1;
        secList.clear();
    }
};

class Union_Section {
public:
    char unisecName[256];
    char alias[256];
    std::vector<std::string> secList;

    Union_Section() {
        std::memset(unisecName, 0, sizeof unisecName);
        std::memset(alias, 0, sizeof alias);
    }
    Union_Section(const std::string& _unisecName, const std::string& _alias, const std::vector<std::string>& _secList)
        : secList(_secList) {
        qsm_detail::copy_field(unisecName, sizeof unisecName, _unisecName);
        qsm_detail::copy_field(alias, sizeof alias, _alias);
    }
    Union_Section(const Union_Section&) = default;
    Union_Section& operator=(const Union_Section&) = default;
    Union_Section(Union_Section&&) = default;
    Union_Section& operator=(Union_Section&&) = default;
};
