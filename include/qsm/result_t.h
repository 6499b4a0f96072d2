// One key found by a range, relation or prefix scan of a term dictionary,
// with its own copy of the posting header. Plain value type.
#pragma once

#include <string>
#include <utility>

#include "qsm/postsize_t.h"

struct result_t {
    std::string key;
    postsize_t ps;

    result_t() = default;
    result_t(std::string k, postsize_t p) : key(std::move(k)), ps(std::move(p)) {}
};
