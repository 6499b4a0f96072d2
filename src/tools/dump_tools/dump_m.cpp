// The dump engine's object: its option fields and the tree-store object.
#include "dump/dump_m.h"

dump_m::dump_m() : rm_(std::make_unique<rm_m>()) {}

dump_m::~dump_m() = default;

// Turns on the field of one option letter. Case matters, as 'i' and 'I' set different fields, and
// nothing here turns a flag off again.
bool dump_m::set_flag(char letter) {
    bool* f = nullptr;
    switch (letter) {
        case 'a': f = &a_flag; break;
        case 'c': f = &c_flag; break;
        case 'd': f = &d_flag; break;
        case 'i': f = &i_flag; break;
        case 'I': f = &I_flag; break;
        case 'p': f = &p_flag; break;
        case 'h': f = &h_flag; break;
        case 'n': f = &n_flag; break;
        case 'x': f = &x_flag; break;
        case 't': f = &t_flag; break;
        case 'f': f = &f_flag; break;
        case 'r': f = &r_flag; break;
        case 's': f = &s_flag; break;
        // An unknown letter returns before the assignment below, so no field has changed.
        default: return false;
    }
    *f = true;
    return true;
}

// Finds the field for an argument name and overwrites its value, so the last of several calls
// wins. The name "schema" goes to schema_name, because schema is the dump method itself. An
// unknown name changes nothing and gives false.
bool dump_m::set_argument(const std::string& name, const std::string& value) {
    std::string* t = name == "home"      ? &home
                     : name == "db"      ? &db
                     : name == "schema"  ? &schema_name
                     : name == "table"   ? &table
                     : name == "output"  ? &output
                     : name == "recid"   ? &recid
                     : name == "secname" ? &secname
                                         : nullptr;
    if (t == nullptr) return false;
    *t = value;
    return true;
}
