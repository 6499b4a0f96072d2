// The start of the tools that change a volume (include/tools/volume_busy.h).
#include "tools/volume_busy.h"

#include <iostream>

#include "share/quarvel_error.h"
#include "share/tool_stop.h"
#include "tools/valid_check.h"

namespace valid_check {

int refuse_busy_volume(const std::string& volume) {
    tool_stop::Install();
    if (!volume_in_use(volume)) return 0;
    std::cout << QuarvelError::GetErrorMsg(-5145) << std::endl;
    return 1;
}

}  // namespace valid_check
