#include "run_dbadmin.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/test_files.h"

std::string DBAdminPath()
{
    return std::string(QUARVEL_BUILD_DIR) + "/src/TOOLS/DBAdmin/quarvel_dbadmin";
}

int RunDBAdmin(const std::vector<std::string>& args, std::string& out, const std::string& input,
               const std::string& cwd)
{
    TempDir io;
    std::string in_path = io.file("in"), out_path = io.file("out");
    WriteFileBytes(in_path, input);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int in = open(in_path.c_str(), O_RDONLY);
        int o = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int devnull = open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(o, 1);
        dup2(devnull, 2);
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        std::string prog = DBAdminPath();
        argv.push_back(prog.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(prog.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    out = ReadFileBytes(out_path);
    if (!WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}
