// db_env_init DBDir: brings a volume left by a crash or an interrupted run
// back to a clean, closed environment without opening it.
#include "reru/rm_m.h"
#include "tools/env_tools.h"

int main(int argc, char** argv) {
    rm_m q;
    return env_tools::framed_main(q, argc, argv, 1, "db_env_init", " DBDir ",
                                  {" -DBDir  : Directory of quarvel db (=env)"},
                                  [&](const std::string& volume) { return env_tools::init_environment(q, volume); });
}
