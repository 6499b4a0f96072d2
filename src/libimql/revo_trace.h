// Start and end banners of the REVO debug output: while __DEBUG_LEVEL is
// above 1, a scope prints "===== NAME start =====" when it opens and
// "===== NAME end =====" when it closes, on standard output.
#pragma once

#include <cstdio>

#include "imql/revo_ast.h"

class RevoTrace {
public:
    explicit RevoTrace(const char* name) : name_(name) { print("start"); }
    ~RevoTrace() { print("end"); }
    RevoTrace(const RevoTrace&) = delete;
    RevoTrace& operator=(const RevoTrace&) = delete;

private:
    void print(const char* phase) const {
        if (__DEBUG_LEVEL > 1) {
            std::printf("===== %s %s =====\n", name_, phase);
        }
    }
    const char* name_;
};
