// The request log, the user log and the parent's console status.
//
// Files in the log directory (the volume directory):
//   quarveld.log         request log: records of the workers (start,
//                        requests, receive errors), the busy checker and
//                        the parent (statistics, closing report)
//   u_quarveld.log       user log: one user text per SAVE_USER_LOG
//   _quarveld_lock.sys   lockf lock of both logs, held for one record
// A log over 100 MiB when its lock is taken moves to ".01" (".01" to
// ".02" ... ".09" to ".10") before the record is written.
//
// A request record is "[Child-Pid] : <pid>", a ctime line, the request
// text on one line and an empty line. The text is written as received but
// for CR and LF, written "&#13;" and "&#10;" (the references that XML reads
// back as the same bytes), so that every record keeps its four lines.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>

#include "server_state.h"
#include "share/file_util.h"

namespace {

std::string log_file_name, u_log_file_name, lock_file_name;
FILE* logfp = nullptr;
FILE* u_logfp = nullptr;

constexpr off_t kRotateSize = 104857600;
const std::string kEq(75, '='), kDash(75, '-');

std::string time_line() {
    const time_t now = time(nullptr);
    char buf[64];
    ctime_r(&now, buf);  // ends in a line feed
    return buf;
}

void rotate(const std::string& live) {
    auto name = [&](int k) {
        if (k == 0) return live;
        char suffix[8];
        snprintf(suffix, sizeof suffix, ".%02d", k);
        return live + suffix;
    };
    for (int k = 10; k >= 1; --k)
        if (access(name(k - 1).c_str(), F_OK) == 0) rename(name(k - 1).c_str(), name(k).c_str());
}

// Takes the lock and opens the log for appending: the lock descriptor, or -1.
int get_lock(const std::string& file, FILE*& fp, bool pause_between_tries, const char* open_error) {
    const int fd = open(lock_file_name.c_str(), O_RDWR);
    if (fd < 0) {
        say("file open failed....");
        return -1;
    }
    while (lockf(fd, F_TLOCK, 0) != 0)
        if (pause_between_tries) sleep(1);
    struct stat st;
    const int found = stat(file.c_str(), &st);
    if (found != 0 && errno != ENOENT) {
        say("ERROR in stat()");
        lockf(fd, F_ULOCK, 0);
        close(fd);
        return -1;
    }
    if (found == 0 && st.st_size > kRotateSize) rotate(file);
    umask(022);
    fp = fopen(file.c_str(), "a");
    if (!fp) {
        say(open_error);
        lockf(fd, F_ULOCK, 0);
        close(fd);
        return -1;
    }
    return fd;
}

void release(int fd, FILE*& fp) {
    if (fp) fclose(fp);
    fp = nullptr;
    if (lockf(fd, F_ULOCK, 0) != 0) say("file lock release failed....");
    close(fd);
}

// Writes one request-log record when the mode allows it.
void write_record(bool wanted, const std::string& record) {
    if (!wanted) return;
    const int fd = get_lock(log_file_name, logfp, false, "[ERROR] Log File open fail.. ");
    if (fd <= 0) {
        say("ERROR in logging....");
        return;
    }
    fwrite(record.data(), 1, record.size(), logfp);
    release(fd, logfp);
}

std::string counts(int checker) {
    std::string s = " Busy Checker\t: " + std::to_string(cptr[checker].count) + "\n";
    for (int i = 0; i < config->m_max_child; ++i)
        s += " Child [" + std::to_string(i) + "]\t: " + std::to_string(cptr[i].count) + "\n";
    return s;
}

}  // namespace

int set_file_names(const std::string& dir) {
    log_file_name = dir + "quarveld.log";
    u_log_file_name = dir + "u_quarveld.log";
    lock_file_name = dir + "_quarveld_lock.sys";
    return 1;
}

int create_file(const std::string& path) {
    if (access(path.c_str(), F_OK) == 0) return 0;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return errno == EEXIST ? 0 : -1;
    close(fd);
    return 0;
}

int logging_open(int log_mode, int user_log) {
    if (log_mode == 1 || log_mode == 2 || user_log) set_file_names(config->m_log_path);
    if (log_mode == 1 || log_mode == 2) {
        if (create_file(log_file_name) != 0) {
            say("ERROR : can't create log file[" + log_file_name + "]");
            return -1;
        }
    }
    if (user_log && create_file(u_log_file_name) != 0) {
        say("ERROR : can't create u_log file[" + u_log_file_name + "]");
        return -1;
    }
    if ((log_mode == 1 || log_mode == 2 || user_log) && create_file(lock_file_name) != 0) {
        say("ERROR : can't create lock file[" + lock_file_name + "]");
        return -1;
    }
    return 0;
}

std::string log_line_text(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        if (*p == '\r')
            out += "&#13;";
        else if (*p == '\n')
            out += "&#10;";
        else
            out += *p;
    }
    return out;
}

void child_log_write_start() {
    write_record(log_flag == 1, time_line() + "Child's pid : " + std::to_string(getpid()) + " - Start OK!!\n");
}

void child_log_write_indata(pid_t pid, const char* text) {
    write_record(log_flag != 0,
                 "[Child-Pid] : " + std::to_string(pid) + "\n" + time_line() + log_line_text(text) + "\n\n");
}

void child_log_write_error(pid_t pid) {
    write_record(log_flag == 1,
                 "[Child-Pid] : " + std::to_string(pid) + "\n" + time_line() + "Receive Message Error..\n\n");
}

void child_log_write_busy(pid_t pid) {
    write_record(log_flag == 1, "[Child-Pid] : " + std::to_string(pid) + "\n" + time_line() + "Busy\n\n");
}

void log_write_current(int children, int avail, int checker) {
    if (total_work % 1000 != 0) return;
    write_record(log_flag == 1, time_line() + kEq + "\n Total Work Count\t: " + std::to_string(total_work) +
                                    "\n Current Children\t: " + std::to_string(children) + "\n Available Children\t: " +
                                    std::to_string(avail) + "\n" + kDash + "\n" + counts(checker) + kEq + "\n\n");
}

void log_write_close(int checker) {
    write_record(log_flag == 1, time_line() + "############## Quarvel Complete Report #############\n" + kEq +
                                    "\n Total Work Count\t: " + std::to_string(total_work) + "\n" + kDash + "\n" +
                                    counts(checker) + kEq + "\n\n");
}

int user_log_append(const std::string& text) {
    const int fd = get_lock(u_log_file_name, u_logfp, true, "[ERROR] Management Log File open fail.. ");
    if (fd <= 0) return -1;
    fputs(text.c_str(), u_logfp);
    fputc('\n', u_logfp);
    release(fd, u_logfp);
    return 0;
}

void print_current(int children, int avail, int checker, int maxfd, int listenfd) {
    // Built in place in one kept buffer: the parent prints the block every
    // pass, twice for each connection it hands over.
    static std::string s;
    s.clear();
    const auto num = [](long long v) {
        char text[24];
        const auto end = std::to_chars(text, text + sizeof text, v).ptr;
        s.append(text, static_cast<std::size_t>(end - text));
    };
    const auto slot = [&](const child_t& c) {
        s += c.busy ? "using\t| Pid : " : "available\t| Pid : ";
        num(c.pid);
        s += "\t| FD : ";
        num(c.fd);
        s += "\t| count : ";
        num(c.count);
        s += '\n';
    };
    s += kEq;
    s += "\n Listen Port\t\t: ";
    num(config->m_port_no);
    s += "\t\tDB Name\t\t: ";
    s += config->m_db_name;
    s += "\n Max Children\t\t: ";
    num(config->m_max_child);
    s += "\t\tMin Children\t: ";
    num(config->m_no_of_child);
    s += "\n Max FD\t\t\t: ";
    num(maxfd);
    s += "\t\tListen FD\t: ";
    num(listenfd);
    s += '\n';
    s += kDash;
    s += "\n Total Work Count\t: ";
    num(total_work);
    s += "\t\tParent's Pid\t: ";
    num(OwnProcessId());
    s += "\n Current Children\t: ";
    num(children);
    s += "\n Available Children\t: ";
    num(avail);
    s += '\n';
    s += kDash;
    s += "\n Busy Checker\t: ";
    slot(cptr[checker]);
    for (int i = 0; i < config->m_max_child; ++i) {
        s += " Child [";
        num(i);
        s += "]\t: ";
        slot(cptr[i]);
    }
    s += kEq;
    say(s);
}
