// Key order of the term dictionaries of numeric sections.
//
// A QINT or QUINT section's dictionary is ordered by compare_int, a QFLOAT
// section's by compare_float; every other dictionary uses Berkeley DB's
// default unsigned byte order. The order is part of the stored format (see
// postsize_t.h): the comparator is not kept in the file, so every program
// that writes or reads a numeric dictionary (online maintenance, the bulk
// index builder, the searches, the dump tools) registers the same function,
// and a bulk writer that sorts terms itself sorts them with the byte forms
// below. All functions are pure and thread-safe.
//
// Conversions (keys carry no NUL):
//   integer  leading white space, optional sign, decimal digits up to the
//            first other character; no digits reads as 0. The value is held
//            in 64 bits, saturating, so QUINT values above 2^31 keep their
//            unsigned order and no text overflows.
//   float    leading white space, the longest leading decimal floating-point
//            number (sign, digits, point, exponent), read in single
//            precision; no number reads as 0, a magnitude beyond the float
//            range reads as the largest float. "nan" and "inf" are not
//            numbers here (they read as 0), so no key converts to NaN and the
//            order is total.
// Keys that convert to the same number are one B-tree key (7, 07 and 7abc;
// 1.5 and 1.50).
#pragma once

#include <db.h>

#include <cstddef>
#include <cstdint>

typedef int (*qsm_bt_compare_fn)(DB*, const DBT*, const DBT*);

// Berkeley DB B-tree comparators: negative, zero or positive as a orders
// before, with or after b.
int compare_int(DB* db, const DBT* a, const DBT* b);
// The sign of the single-precision difference, and for differences of at
// least 1 in magnitude the difference truncated toward zero (limited to the
// int range): 2.5 vs 2.25 gives 1, 1 vs 3.5 gives -2.
int compare_float(DB* db, const DBT* a, const DBT* b);

// The same orders over plain byte ranges.
int compare_int_bytes(const void* a, std::size_t alen, const void* b, std::size_t blen);
int compare_float_bytes(const void* a, std::size_t alen, const void* b, std::size_t blen);
// Berkeley DB's default order: unsigned bytes, a prefix first.
int compare_byte_keys(const void* a, std::size_t alen, const void* b, std::size_t blen);

// The conversions themselves.
std::int64_t bt_key_to_int(const void* key, std::size_t len);
float bt_key_to_float(const void* key, std::size_t len);
// The float conversion in double precision (used where a query bound meets
// stored keys: numeric range and relation scans).
double bt_key_to_double(const void* key, std::size_t len);

// The comparator of a section data-type code (1 QINT, 2 QUINT: compare_int;
// 3 QFLOAT: compare_float); null for byte order.
qsm_bt_compare_fn bt_compare_for_type(int dataType);
// The byte-range comparator that matches bt_compare_for_type.
int compare_keys_for_type(int dataType, const void* a, std::size_t alen, const void* b, std::size_t blen);
