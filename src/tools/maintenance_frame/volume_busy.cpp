// The in-use refusal of the table and index tools (include/tools/volume_busy.h).
#include "tools/volume_busy.h"

#include <iostream>

#include "qsm/qsm.h"
#include "share/quarvel_error.h"

namespace valid_check {

int refuse_busy_volume(const std::string& volume) {
    qsm_m q;
    bool in_use = false;
    if (int rc = q.volume_in_use(volume, in_use); rc != 0) {
        std::cout << q.err_msg(rc) << std::endl;
        return 1;
    }
    if (!in_use) return 0;
    QuarvelError::PrintError(-5145);
    return 1;
}

}  // namespace valid_check
