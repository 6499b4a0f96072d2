// Transport under the protocol messages: one TCP connection carries one
// framed request and one framed answer. Also the listening socket, the
// client's connect with its time-out, and the hand-over of an accepted
// connection from the server's parent to a worker over a Unix-domain socket
// pair (descriptor passing).
//
// Frame (one per direction):
//   offset 0, 50 bytes: body length L in decimal ASCII ("%u"), NUL-padded
//   offset 50, L bytes: the message text and its terminating NUL
//
// Ownership: buffers returned by Receive_Message/Exchange_Message are the
// caller's (free them). Process-wide state: the peer address of the last
// message received (GetPeerIP, under its own mutex) and the receive limits
// (SetTransportLimits). TCP_Con changes the process's SIGALRM handler and
// alarm for the length of one connect; nothing else in the process may use
// them meanwhile. Diagnostics go to standard output; nothing throws.
#pragma once

#include <csignal>
#include <cstddef>
#include <optional>
#include <string>
#include <sys/types.h>

inline constexpr size_t QUARVEL_FRAME_HEADER_SIZE = 50;

// Limits of Receive_Message. Every read of a receive runs against a
// deadline, so a stalled peer cannot hold the process, and a body longer
// than max_body_length is refused before anything is allocated. On the
// server side a body must also keep coming: in each server_body_interval_ms
// at least server_body_min_bytes (or the rest of the body) must arrive, so
// that a few idle or trickling clients cannot hold every worker until the
// whole-body deadline (0 bytes: no such rule).
struct TransportLimits {
    int server_header_timeout_ms = 2000;    // whole header, server side
    int client_header_timeout_ms = 180000;  // whole header, client side
    int client_body_timeout_ms = 180000;    // whole body, client side
    int server_body_timeout_ms = 180000;    // whole body, server side
    size_t server_body_min_bytes = 1024;
    int server_body_interval_ms = 5000;
    size_t max_body_length = size_t{256} << 20;
};
TransportLimits GetTransportLimits();
void SetTransportLimits(const TransportLimits& limits);

// The dotted IPv4 address of the peer of the last message received; empty
// before the first, and when the connection no longer tells its peer;
// "255.255.255.255" when the peer has no such address. Asked for while the
// receiver still holds that connection open (it is looked up on the
// connection at the first ask).
std::string GetPeerIP();

// Sends one frame; the body length L (text length + 1), or -1.
int Send_Message(const char* text, int sock);
// Send_Message for the last frame of a connection, whose sending side then
// ends (the caller still closes the descriptor): on TCP the frame and the
// end of file leave in one segment. The peer reads the same bytes.
int Send_Final_Message(const char* text, int sock);
// As above for a text whose length the caller has: `length` is
// strlen(text), so text[length] is the NUL sent last (the bytes are those
// the call above sends).
int Send_Final_Message(const char* text, size_t length, int sock);
// Receives one frame: a buffer of L + 1 bytes (zero-filled past the body,
// so the text is NUL-terminated), or null on time-out, error, end of file
// before the body, a length of 0 or less, or a length over the limit. A
// body cut short by the peer's close is returned as far as it arrived.
char* Receive_Message(int sock, bool server_side);
// As above, and *text_length is set to the bytes received less the
// sender's terminating NUL: the buffer holds a NUL there, which may not be
// the first (a peer may send one inside the body).
char* Receive_Message(int sock, bool server_side, size_t* text_length);
// Send_Message, then Receive_Message on the same socket; null on failure.
char* Exchange_Message(const char* text, int sock, bool server_side);
char* Exchange_Message(const char* text, int sock, bool server_side, size_t* text_length);

// A TCP socket listening on any local IPv4 address; -1 (after the diagnostic
// lines) when it cannot be made. Port 0 takes a free port.
int MakeListenSocket(int port);
// A socket connected to host:port within 3 seconds (resolving included);
// -1 when no connect was attempted, -2 when it failed (errno ETIMEDOUT for
// a time-out).
int TCP_Con(const std::string& host, int port);

struct HostAddress {
    unsigned char bytes[16];
    int length;  // bytes used
};
std::optional<HostAddress> Gethostbyname(const std::string& host);

// Exactly n bytes (fewer only at end of file), or -1.
ssize_t readn(int fd, void* buffer, size_t n);
// n, or -1 after the diagnostic line of the error. Never raises SIGPIPE on
// a socket.
ssize_t writen(int fd, const void* buffer, size_t n);

using Sigfunc = void (*)(int);
// Installs a handler with an empty mask: SIGALRM interrupts system calls,
// every other signal restarts them. The previous handler, or SIG_ERR.
Sigfunc Signal(int signo, Sigfunc handler);
void connect_alarm(int signo);

// Sends the data and one descriptor (SCM_RIGHTS); sendmsg's count, or -1.
ssize_t Write_fd(int fd, const void* data, size_t length, int send_fd);
// Receives data and at most one descriptor: recvmsg's count (0 at end of
// file, out untouched), -1 on error or a control message of another kind;
// with a count, recv_fd is the descriptor, or -1 when none came.
ssize_t Read_fd(int fd, void* data, size_t length, int* recv_fd);
