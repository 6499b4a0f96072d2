// The server's process-wide state: the configuration record, the
// command-line flags, the child table of the parent and the stop flags.
//
// Everything here is made by the parent before it forks and inherited by
// every child, each of which then has its own copy. The configuration is
// not written after start (but for m_max_child, set once by the parent).
// The stop flags are the only state that signal handlers touch.
#pragma once

#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "share/server_config.h"

class temp_db_m;

extern ServerConfig* config;
extern temp_db_m* tdm;

// Command-line flags.
extern int daemon_flag;
extern int force_flag;
extern int verbose_flag;
extern int log_flag;    // 0 none, 1 every request, 2 retrieval requests only
extern int u_log_flag;  // 1 keep the user log

// One slot of the parent's child table.
struct child_t {
    pid_t pid;
    int fd;         // the parent's end of the child's socket pair
    int busy;       // 1 from a hand-over until the idle byte comes back
    int64_t count;  // connections handed to this child
};
extern child_t* cptr;
extern int nchildren;
extern int busy_checker;
extern int navail;
extern int64_t total_work;

extern volatile sig_atomic_t sig_go;       // the parent's loop runs while set
extern volatile sig_atomic_t sigchild_go;  // a child's loop runs while set

// Exit status of the server's failed starts and stops.
inline constexpr int QUARVELD_FAILED = 1;

// Command line and configuration (command_line.cpp).
void read_args(int argc, char** argv, std::string& config_file);
int read_Configuration(const std::string& program, const std::string& config_file);
void print_configuration();

// Start-up checks and the parent's stores (startup.cpp).
int check_db_ok();
int initial(int force);
int env_check(const std::string& dir, int force);
int initDBStatFile();
int Parent_close();
int ExistFile(const std::string& path);
int InitTemporaryDatabase();
int CloseTemporaryDatabase();
// Each child joins the stores that the parent prepared (its own handles).
int JoinParentStores();
void LeaveParentStores();

// Logs and console status (server_log.cpp).
int set_file_names(const std::string& dir);
int create_file(const std::string& path);
int logging_open(int log_mode, int user_log);
void child_log_write_start();
void child_log_write_indata(pid_t pid, const char* text);
void child_log_write_error(pid_t pid);
void child_log_write_busy(pid_t pid);
void log_write_current(int children, int avail, int checker);
void log_write_close(int checker);
void print_current(int children, int avail, int checker, int maxfd, int listenfd);
// Appends one user-log record; 0, or -1 when the lock or file failed.
int user_log_append(const std::string& text);
// The text as a request-log line: CR and LF become "&#13;" and "&#10;".
std::string log_line_text(const char* text);

// Worker life (worker.cpp).
int Initialize();
int Close();
void serve_request(int connfd);
int VerifyAccessRight();
// One line on standard output, flushed (in a worker: into its console
// buffer, console_buffer.cpp). Nothing is done for a console whose texts
// are discarded; the two-part form is not even joined then.
void say(const std::string& line);
void say(std::string_view head, std::string_view tail);

// A worker's console, and the parent's during its loop
// (console_buffer.cpp). Installed at the worker's start:
// from then on its console texts (say, std::cout and std::cerr, the
// libraries' Diagnose texts) are gathered and written by
// console_buffer_flush, standard output's in one write, in the order they
// came; a text for standard error first writes what was gathered before
// it. With `discard` (daemon mode: standard output and error are
// /dev/null) nothing is gathered or written; the same holds for either
// stream alone when it already is the null device.
void console_buffer_install(bool discard);
void console_buffer_flush();
// The bytes of standard output gathered and not yet written.
std::size_t console_buffer_pending();
// Writes what was gathered and gives the console back as it was before
// the installation: every text is written at once again.
void console_buffer_release();
