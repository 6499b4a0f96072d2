// db_env_init DBDir: brings a volume left by a crash or an interrupted run
// back to a clean, closed environment without opening it.
#include <memory>
#include <string>
#include <vector>

#include "reru/rm_m.h"
#include "tools/env_tools.h"

int main(int argc, char** argv) {
    auto q = std::make_unique<rm_m>();
    const std::vector<std::string> usage = {std::string("Usage:") + (argc > 0 ? argv[0] : "db_env_init") + " DBDir ",
                                            " -DBDir  : Directory of quarvel db (=env)"};
    std::string volume;
    if (env_tools::argument_frame(*q, argc, argv, 1, usage, volume) != 0) return 1;
    return env_tools::init_environment(*q, volume);
}
