// Runs of the built quarvel_dbadmin beside RunDBAdmin's: on a
// pseudo-terminal (where the tool shows its counters), under a locale of
// the test's choosing, or in the background while the test feeds it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

struct SpawnOptions {
    std::string cwd;     // the test's own when empty
    std::string lc_all;  // LC_ALL of the tool; the suite's when empty
    bool pty = false;    // standard output a pseudo-terminal
};

// Runs to the end: the exit status (-1 when signalled) and all output.
int RunDBAdminWith(const std::vector<std::string>& args, const SpawnOptions& options, std::string& out);

// A run in the background, its standard output into a file.
class BackgroundDBAdmin {
public:
    BackgroundDBAdmin(const std::vector<std::string>& args, const std::string& cwd, const std::string& out_path);
    ~BackgroundDBAdmin();
    BackgroundDBAdmin(const BackgroundDBAdmin&) = delete;
    BackgroundDBAdmin& operator=(const BackgroundDBAdmin&) = delete;
    // The exit status, -1 when signalled or not started.
    int wait();

private:
    pid_t m_pid = -1;
};

void SleepTenMilliseconds();

// Polls (every 10 ms, up to 20 s) until the predicate holds; its last value.
template <typename Pred>
bool Eventually(Pred pred) {
    for (int i = 0; i < 2000; ++i) {
        if (pred()) return true;
        SleepTenMilliseconds();
    }
    return pred();
}
