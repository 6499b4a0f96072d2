// Comparison code of a relation scan of a term dictionary.
#pragma once

struct rel_op_t {
    enum { EQ = 0, GT = 1, GE = 2, LT = 3, LE = 4, RANGE = 5 };
    int op = EQ;

    rel_op_t() = default;
    rel_op_t(int o) : op(o) {}
};
