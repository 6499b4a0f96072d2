// Framing, listening and connecting sockets, and descriptor passing.
#include "protocol/Transport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

namespace {

std::mutex s_lock;   // guards peerIP
std::string peerIP;  // peer of the last message received
int peerSock = -1;   // its connection, until peerIP is taken from it

std::mutex limits_lock;
TransportLimits limits;

using Clock = std::chrono::steady_clock;

void printLine(const char* line) { std::puts(line); }

// The least a body must bring in each interval (server side).
struct BodyRate {
    size_t min_bytes;
    std::chrono::milliseconds interval;
};

// Reads n bytes: the count (fewer only at end of file), -1 on a read error,
// -2 when the deadline (if any) passed first, or when an interval of the
// rate (if any) brought less than its least or the rest. Interrupted reads
// are repeated. With `wait_first` (bytes that cannot be there yet, such as
// an answer just asked for) a deadline read waits before its first try.
ssize_t readExactly(int fd, char* buffer, size_t n, const Clock::time_point* deadline, const BodyRate* rate = nullptr,
                    bool wait_first = false) {
    size_t got = 0;
    Clock::time_point window_end{};
    size_t window_need = 0;
    size_t window_got = 0;
    const auto open_window = [&] {
        window_end = Clock::now() + rate->interval;
        window_need = std::min(rate->min_bytes, n - got);
        window_got = 0;
    };
    if (rate != nullptr) {
        open_window();
    }
    bool wait = wait_first;  // the last try found nothing to read
    bool is_socket = true;   // until a try says otherwise
    while (got < n) {
        if (deadline != nullptr) {
            const Clock::time_point now = Clock::now();
            if (rate != nullptr && now >= window_end) {
                if (window_got < window_need) {
                    return -2;
                }
                open_window();
            }
            if (now >= *deadline) {
                return -2;
            }
            // Bytes already there are taken without a wait; a descriptor
            // that is not a socket goes to the wait (and then the read).
            if (!wait && is_socket) {
                const ssize_t k = recv(fd, buffer + got, n - got, MSG_DONTWAIT);
                if (k > 0) {
                    got += static_cast<size_t>(k);
                    window_got += static_cast<size_t>(k);
                    continue;
                }
                if (k == 0) {
                    break;
                }
                if (errno == EINTR) {
                    continue;
                }
                if (errno == ENOTSOCK) {
                    is_socket = false;
                } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
                    return -1;
                }
                wait = true;
            }
            // Both ends lie ahead of now, so the wait is at least 1 ms.
            const Clock::time_point until = rate != nullptr ? std::min(*deadline, window_end) : *deadline;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
            pollfd p{fd, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
            if (ready < 0 && errno != EINTR) {
                return -1;
            }
            if (ready <= 0) {
                continue;  // interrupted, or a deadline reached: judged above
            }
            wait = false;
        }
        const ssize_t k = read(fd, buffer + got, n - got);
        if (k < 0) {
            if (errno == EINTR || (deadline != nullptr && errno == EAGAIN)) {
                continue;
            }
            return -1;
        }
        if (k == 0) {
            break;
        }
        got += static_cast<size_t>(k);
        window_got += static_cast<size_t>(k);
    }
    return static_cast<ssize_t>(got);
}

// The peer is looked up only when it is asked for (most requests ask, to
// check the access list; a status check does not), on the connection the
// last message came on, which its receiver still holds open.
void recordPeer(int sock) {
    std::lock_guard<std::mutex> guard(s_lock);
    peerSock = sock;
}

// Under s_lock.
void resolvePeer() {
    const int sock = peerSock;
    peerSock = -1;
    if (sock < 0) {
        return;
    }
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // A connection reset meanwhile: its peer is unknown, and never taken
        // for the previous message's (the access list grants it nothing).
        peerIP.clear();
        return;
    }
    // Dotted decimal as inet_ntop writes it, each byte's digits written
    // straight: inet_ntop's formatted printing would cost more than the
    // parse of a short answer.
    char text[INET_ADDRSTRLEN];
    std::string_view dotted = "255.255.255.255";
    if (address.ss_family == AF_INET) {
        unsigned char bytes[4];
        std::memcpy(bytes, &reinterpret_cast<sockaddr_in*>(&address)->sin_addr.s_addr, sizeof bytes);
        char* p = text;
        for (int i = 0; i < 4; ++i) {
            if (i != 0) *p++ = '.';
            p = std::to_chars(p, text + sizeof text, bytes[i]).ptr;
        }
        dotted = std::string_view(text, static_cast<size_t>(p - text));
    }
    peerIP = dotted;
}

void printConnectError(int error) {
    const char* line = nullptr;
    switch (error) {
        case EBADF: line = "##### The first argument does not specify a valid descriptor."; break;
        case ENOTSOCK: line = "##### The first argument does not specify a socket descriptor."; break;
        case EAFNOSUPPORT:
            line = "##### The address family specified in the remote endpoint cannot be used with this type of socket.";
            break;
        case EADDRNOTAVAIL: line = "##### The specified endpoint address is not available."; break;
        case EISCONN: line = "##### The socket is already connected."; break;
        case ETIMEDOUT:
            line = "##### The protocol reached timeout without successfully establishing a connection.";
            break;
        case ECONNREFUSED: line = "##### Connection refused by remote machine."; break;
        case ENETUNREACH: line = "##### The network is not currently reachable."; break;
        case EADDRINUSE: line = "##### The specified address is already in use."; break;
        case EINPROGRESS: line = "##### The socket is nonblocking and a connection attempt would block"; break;
        case EALREADY:
            line =
                "##### The socket is nonblocking and the call would wait for a previous connection attempt to "
                "complete.";
            break;
        case EFAULT: line = "##### The socket structure address is illegal."; break;
        case EACCES:
            line =
                "##### The user tried to connect to a broadcast address without having the socket broadcast flag "
                "enabled.";
            break;
        default: break;
    }
    if (line != nullptr) {
        printLine(line);
    }
}

void printWriteError(int error) {
    const char* line = nullptr;
    switch (error) {
        case EBADF: line = "##### The first argument does not specify a valid descriptor."; break;
        case EPIPE: line = "##### Attempt to write on an unconnected stream socket."; break;
        case EFAULT: line = "##### Address in buf is incorrect."; break;
        case EINVAL: line = "##### Socket pointer is invalid."; break;
        case EIO: line = "##### An I/O error occurred."; break;
        case EAGAIN:
            line =
                "##### The socket cannot accept all data that was written without blocking, but nonblocking I/O has "
                "been specified.";
            break;
        case ENOSPC: line = "##### The device containing the file has no room for the data."; break;
        default: break;
    }
    if (line != nullptr) {
        printLine(line);
    }
}

// One control message carrying one descriptor: 24 bytes, length field 20.
union FdControl {
    cmsghdr header;
    char bytes[CMSG_SPACE(sizeof(int))];
};

}  // namespace

TransportLimits GetTransportLimits() {
    std::lock_guard<std::mutex> guard(limits_lock);
    return limits;
}

void SetTransportLimits(const TransportLimits& l) {
    std::lock_guard<std::mutex> guard(limits_lock);
    limits = l;
}

std::string GetPeerIP() {
    std::lock_guard<std::mutex> guard(s_lock);
    resolvePeer();
    return peerIP;
}

namespace {

// The parts written whole, in order, with as few calls as the socket
// takes: the count, or -1. `more` asks a socket to hold the bytes for what
// follows (MSG_MORE).
ssize_t writevAll(int fd, iovec* parts, int count, bool more = false) {
    size_t total = 0;
    for (int i = 0; i < count; ++i) {
        total += parts[i].iov_len;
    }
    while (count > 0) {
        if (parts[0].iov_len == 0) {
            ++parts;
            --count;
            continue;
        }
        msghdr m{};
        m.msg_iov = parts;
        m.msg_iovlen = static_cast<size_t>(count);
        // sendmsg() so that a peer gone away gives EPIPE, not a fatal SIGPIPE.
        ssize_t k = sendmsg(fd, &m, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
        if (k < 0 && errno == ENOTSOCK) {
            k = writev(fd, parts, count);
        }
        if (k <= 0) {
            if (k == 0) {
                return -1;
            }
            const int error = errno;
            printWriteError(error);
            if (error == EINTR) {
                printLine("##### The call was interrupted by a signal before data was written.");
                continue;
            }
            return -1;
        }
        for (size_t done = static_cast<size_t>(k); done > 0 && count > 0;) {
            const size_t step = std::min(done, parts[0].iov_len);
            parts[0].iov_base = static_cast<char*>(parts[0].iov_base) + step;
            parts[0].iov_len -= step;
            done -= step;
            if (parts[0].iov_len == 0) {
                ++parts;
                --count;
            }
        }
    }
    return static_cast<ssize_t>(total);
}

}  // namespace

ssize_t readn(int fd, void* buffer, size_t n) {
    if (n == 0) {
        return 0;
    }
    return readExactly(fd, static_cast<char*>(buffer), n, nullptr);
}

ssize_t writen(int fd, const void* buffer, size_t n) {
    iovec whole{const_cast<void*>(buffer), n};
    return writevAll(fd, &whole, 1);
}

namespace {

// The body length of a header: decimal digits from its first byte, then
// only NUL bytes to its end, a value from 1 to the cap (and to INT32_MAX).
// A blank, a sign or any other byte makes the header unusable.
bool frameLength(const char* header, size_t cap, size_t& length) {
    const size_t limit = std::min<size_t>(cap, INT32_MAX);
    size_t i = 0;
    size_t value = 0;
    for (; i < QUARVEL_FRAME_HEADER_SIZE && header[i] >= '0' && header[i] <= '9'; ++i) {
        value = value * 10 + static_cast<size_t>(header[i] - '0');
        if (value > limit) {
            return false;
        }
    }
    if (i == 0 || value == 0) {
        return false;
    }
    for (; i < QUARVEL_FRAME_HEADER_SIZE; ++i) {
        if (header[i] != '\0') {
            return false;
        }
    }
    length = value;
    return true;
}

}  // namespace

namespace {

// `text_length` is strlen(text); the NUL after it goes with the body.
int sendFrame(const char* text, size_t text_length, int sock, bool more) {
    const size_t length = text_length + 1;
    if (length > static_cast<size_t>(INT_MAX)) {
        return -1;
    }
    char header[QUARVEL_FRAME_HEADER_SIZE] = {0};
    std::snprintf(header, sizeof header, "%zu", length);
    // Header and body in one call, so that a short message leaves as one
    // segment; the bytes are those of two writes.
    iovec parts[2] = {{header, sizeof header}, {const_cast<char*>(text), length}};
    if (writevAll(sock, parts, 2, more) == -1) {
        return -1;
    }
    return static_cast<int>(length);
}

}  // namespace

int Send_Message(const char* text, int sock) { return sendFrame(text, std::strlen(text), sock, false); }

// The frame is held (MSG_MORE) until the shutdown, which sends it with the
// FIN: one segment, one wake-up of the peer and one acknowledgement fewer
// than the frame's and then the close's. A descriptor that is no socket
// has nothing to shut down.
int Send_Final_Message(const char* text, int sock) { return Send_Final_Message(text, std::strlen(text), sock); }

int Send_Final_Message(const char* text, size_t length, int sock) {
    const int sent = sendFrame(text, length, sock, true);
    shutdown(sock, SHUT_WR);
    return sent;
}

char* Receive_Message(int sock, bool server_side) { return Receive_Message(sock, server_side, nullptr); }

char* Receive_Message(int sock, bool server_side, size_t* text_length) {
    const TransportLimits l = GetTransportLimits();
    const auto header_deadline =
        Clock::now() + std::chrono::milliseconds(server_side ? l.server_header_timeout_ms : l.client_header_timeout_ms);
    char header[QUARVEL_FRAME_HEADER_SIZE + 1] = {0};
    // A client's answer cannot have come yet: its wait starts at once. A
    // server's request is usually there by the time the worker has it.
    const ssize_t got = readExactly(sock, header, QUARVEL_FRAME_HEADER_SIZE, &header_deadline, nullptr, !server_side);
    if (got <= 0) {
        return nullptr;
    }
    // A header cut short by the peer's close is used as far as it arrived;
    // the body read then meets the end of file.
    size_t length = 0;
    const bool usable = frameLength(header, l.max_body_length, length);
    recordPeer(sock);
    if (!usable) {
        return nullptr;
    }
    // Only the bytes the body does not bring are zeroed: the read writes
    // the rest, and zeroing a page answer first would cost as much again.
    char* buffer = static_cast<char*>(std::malloc(length + 1));
    if (buffer == nullptr) {
        return nullptr;
    }
    const auto body_deadline =
        Clock::now() + std::chrono::milliseconds(server_side ? l.server_body_timeout_ms : l.client_body_timeout_ms);
    const BodyRate rate{l.server_body_min_bytes, std::chrono::milliseconds(l.server_body_interval_ms)};
    const bool rated = server_side && l.server_body_min_bytes > 0 && l.server_body_interval_ms > 0;
    const ssize_t body = readExactly(sock, buffer, length, &body_deadline, rated ? &rate : nullptr);
    if (body <= 0) {
        std::free(buffer);
        return nullptr;
    }
    std::memset(buffer + body, 0, length + 1 - static_cast<size_t>(body));
    if (text_length != nullptr) {
        // The sender's NUL ends a whole body; a body cut short has none.
        const size_t n = static_cast<size_t>(body);
        *text_length = buffer[n - 1] == '\0' ? n - 1 : n;
    }
    return buffer;
}

char* Exchange_Message(const char* text, int sock, bool server_side) {
    return Exchange_Message(text, sock, server_side, nullptr);
}

char* Exchange_Message(const char* text, int sock, bool server_side, size_t* text_length) {
    if (Send_Message(text, sock) == -1) {
        return nullptr;
    }
    return Receive_Message(sock, server_side, text_length);
}

int MakeListenSocket(int port) {
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) {
        printLine("[ERROR] Making Socket Error!!..");
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const int one = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sleep(1);
    for (int attempt = 1;; ++attempt) {
        if (bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            break;
        }
        if (attempt == 3) {
            printLine("[ERROR] Binding Error !! : Use other port ..");
            close(sock);
            return -1;
        }
        std::printf("[ERROR] Binding Error!! %d try ..\n", attempt);
        std::fflush(stdout);
        sleep(3);
    }
    if (listen(sock, SOMAXCONN) < 0) {
        printLine("[ERROR] Listen Error !! ");
        close(sock);
        return -1;
    }
    return sock;
}

Sigfunc Signal(int signo, Sigfunc handler) {
    struct sigaction action {};
    struct sigaction previous {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    if (signo == SIGALRM) {
#ifdef SA_INTERRUPT
        action.sa_flags |= SA_INTERRUPT;
#endif
    } else {
        action.sa_flags |= SA_RESTART;
    }
    if (sigaction(signo, &action, &previous) < 0) {
        return SIG_ERR;
    }
    return previous.sa_handler;
}

void connect_alarm(int) {}

namespace {

// A name of digits and dots alone is an address, as the resolver itself
// takes it (a last dot makes it a name): read without the resolver, which
// would look at its configuration files for every connect.
std::optional<HostAddress> dottedAddress(const std::string& host) {
    if (host.empty() || host.back() == '.' || host.find_first_not_of("0123456789.") != std::string::npos ||
        !std::isdigit(static_cast<unsigned char>(host[0])))
        return std::nullopt;
    in_addr a{};
    if (inet_aton(host.c_str(), &a) == 0) return std::nullopt;
    HostAddress address{};
    address.length = sizeof a;
    std::memcpy(address.bytes, &a, sizeof a);
    return address;
}

}  // namespace

std::optional<HostAddress> Gethostbyname(const std::string& host) {
    if (std::optional<HostAddress> dotted = dottedAddress(host)) return dotted;
    constexpr size_t kLargest = size_t{1} << 20;
    std::vector<char> work(1024);
    hostent entry{};
    hostent* result = nullptr;
    int h_error = 0;
    int rc;
    while ((rc = gethostbyname_r(host.c_str(), &entry, work.data(), work.size(), &result, &h_error)) == ERANGE &&
           work.size() < kLargest) {
        work.resize(work.size() * 2);
    }
    if (rc != 0 || result == nullptr || result->h_addr_list == nullptr || result->h_addr_list[0] == nullptr) {
        return std::nullopt;
    }
    HostAddress address{};
    address.length = std::clamp(result->h_length, 0, static_cast<int>(sizeof address.bytes));
    std::memcpy(address.bytes, result->h_addr_list[0], static_cast<size_t>(address.length));
    return address;
}

int TCP_Con(const std::string& host, int port) {
    const Sigfunc previous = Signal(SIGALRM, connect_alarm);
    if (previous == SIG_ERR) {
        return -1;
    }
    // Resolving and connecting share the 3 seconds.
    alarm(3);
    const auto restore = [previous] {
        alarm(0);
        return Signal(SIGALRM, previous) == SIG_ERR ? -1 : 0;
    };
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    const std::optional<HostAddress> resolved = Gethostbyname(host);
    if (!resolved) {
        restore();
        return -1;
    }
    std::memcpy(&address.sin_addr, resolved->bytes,
                std::min(static_cast<size_t>(resolved->length), sizeof address.sin_addr));
    const int sock = socket(AF_INET, SOCK_STREAM, 0);
    if (sock < 0) {
        restore();
        return -1;
    }
    if (connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        if (restore() != 0) {
            close(sock);
            return -1;
        }
        return sock;
    }
    int error = errno;
    printConnectError(error);
    close(sock);
    if (error == EINTR) {
        error = ETIMEDOUT;  // the alarm fired
    }
    restore();
    errno = error;
    return -2;
}

ssize_t Write_fd(int fd, const void* data, size_t length, int send_fd) {
    FdControl control{};
    iovec vector{const_cast<void*>(data), length};
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control.bytes;
    message.msg_controllen = sizeof control.bytes;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_len = CMSG_LEN(sizeof(int));
    header->cmsg_level = SOL_SOCKET;
    header->cmsg_type = SCM_RIGHTS;
    std::memcpy(CMSG_DATA(header), &send_fd, sizeof(int));
    return sendmsg(fd, &message, MSG_NOSIGNAL);
}

ssize_t Read_fd(int fd, void* data, size_t length, int* recv_fd) {
    FdControl control{};
    iovec vector{data, length};
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control.bytes;
    message.msg_controllen = sizeof control.bytes;
    const ssize_t n = recvmsg(fd, &message, 0);
    if (n <= 0) {
        return n;
    }
    const cmsghdr* header = CMSG_FIRSTHDR(&message);
    if (header != nullptr && header->cmsg_len == CMSG_LEN(sizeof(int))) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) {
            return -1;
        }
        std::memcpy(recv_fd, CMSG_DATA(header), sizeof(int));
        return n;
    }
    *recv_fd = -1;
    return n;
}
