// The message text of any code: 0, system error numbers (strerror),
// Berkeley DB's own codes (db_strerror) and the system's error table. Every
// program prints codes through it, so that a code of the table shows the
// table's text (which names the step that brings a volume back, where one
// does) and not Berkeley DB's "Unknown error".
#include <cstring>

#include "qsm/qsm.h"
#include "share/quarvel_error.h"

std::string qsm_m::err_msg(int code) {
    if (code == 0) return "Successful return: 0";
    if (code > 0) return std::strerror(code);
    if (code >= -30999 && code <= -30800) return db_strerror(code);
    return QuarvelError::GetErrorMsg(code);
}
