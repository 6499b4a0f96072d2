// Open selector of a section index: the open mode and whether a numeric
// section gets its numeric key order.
//   0, 2: read-only, numeric order   1: read-only, byte order
//   3: read-write (files created when missing), numeric order
// Any other value is refused when the index is opened.
#pragma once

struct bt_compare_t {
    int bt_comp = 0;

    bt_compare_t() = default;
    bt_compare_t(int v) : bt_comp(v) {}
    bool readWrite() const { return bt_comp == 3; }
    bool numericOrder() const { return bt_comp == 0 || bt_comp == 2 || bt_comp == 3; }
    bool valid() const { return bt_comp >= 0 && bt_comp <= 3; }
};
