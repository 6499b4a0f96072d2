// Framing, time-outs and limits of a receive, sockets and descriptor passing.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "protocol/Transport.h"
#include "support/message_util.h"

namespace {

using Clock = std::chrono::steady_clock;

class Frames : public testing::Test {
protected:
    void SetUp() override {
        saved = GetTransportLimits();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    }
    void TearDown() override {
        SetTransportLimits(saved);
        closeEnd(0);
        closeEnd(1);
    }
    void closeEnd(int i) {
        if (sv[i] >= 0) {
            close(sv[i]);
            sv[i] = -1;
        }
    }
    // A header as a peer may write it: the text, NUL-padded to 50 bytes.
    void sendHeader(const std::string& digits) {
        char header[QUARVEL_FRAME_HEADER_SIZE] = {0};
        std::memcpy(header, digits.data(), digits.size());
        ASSERT_EQ(write(sv[0], header, sizeof header), static_cast<ssize_t>(sizeof header));
    }
    void sendRaw(const std::string& bytes) {
        ASSERT_EQ(write(sv[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Reads what a receive left unread, before the next case.
    void drain() {
        char bytes[64];
        while (recv(sv[1], bytes, sizeof bytes, MSG_DONTWAIT) > 0) {
        }
    }
    std::string readRaw(size_t n) {
        std::string s(n, '\0');
        EXPECT_EQ(readn(sv[1], s.data(), n), static_cast<ssize_t>(n));
        return s;
    }
    TransportLimits saved;
    int sv[2] = {-1, -1};
};

TEST_F(Frames, FrameOfAbc) {
    EXPECT_EQ(Send_Message("abc", sv[0]), 4);
    EXPECT_EQ(readRaw(54), std::string("4") + std::string(49, '\0') + std::string("abc\0", 4));

    EXPECT_EQ(Send_Message("abc", sv[0]), 4);
    char* buffer = Receive_Message(sv[1], true);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::memcmp(buffer, "abc\0\0", 5), 0);
    std::free(buffer);
}

// The text length a receive reports is that of the bytes received less the
// sender's NUL, and the buffer holds a NUL there: a whole frame, a frame
// with a NUL inside its text, a frame without its NUL and a body cut short.
TEST_F(Frames, ReceiveReportsTheLengthOfTheTextItRead) {
    struct Case {
        const char* name;
        const char* header;
        std::string body;
        bool cut;  // the sender's side closes after the body
        size_t length;
    };
    const std::vector<Case> cases = {
        {"whole frame", "4", std::string("abc\0", 4), false, 3},
        {"NUL inside the text", "6", std::string("ab\0cd\0", 6), false, 5},
        {"no NUL at the end", "3", "abc", false, 3},
        {"one NUL only", "1", std::string(1, '\0'), false, 0},
        {"body cut short", "10", "abcd", true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sendHeader(c.header);
        sendRaw(c.body);
        if (c.cut) shutdown(sv[0], SHUT_WR);
        size_t length = 99;
        char* buffer = Receive_Message(sv[1], true, &length);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(length, c.length);
        EXPECT_EQ(std::string(buffer, length), c.body.substr(0, c.length));
        EXPECT_EQ(buffer[length], '\0');
        std::free(buffer);
        if (c.cut) {
            closeEnd(0);
            closeEnd(1);
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        }
    }
}

// Header and body leave together, also when the channel takes them in
// parts (a text past the socket's buffer) and over a pipe, which is no
// socket: the bytes are the frame's, and the receiver reads the text whole.
TEST(FramesOverChannels, WholeFramesOverSocketsAndPipes) {
    struct Case {
        const char* name;
        bool pipe;
        size_t length;
    };
    const Case cases[] = {
        {"socket pair, short", false, 3},
        {"socket pair, 3 MB", false, 3u << 20},
        {"pipe, short", true, 3},
        {"pipe, 3 MB", true, 3u << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int fds[2];
        if (c.pipe)
            ASSERT_EQ(pipe(fds), 0);
        else
            ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        const int reader = c.pipe ? fds[0] : fds[1];
        const int writer = c.pipe ? fds[1] : fds[0];
        std::string text(c.length, 'x');
        for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
        int sent = 0;
        std::thread sender([&] { sent = Send_Message(text.c_str(), writer); });
        char header[QUARVEL_FRAME_HEADER_SIZE] = {0};
        EXPECT_EQ(readn(reader, header, sizeof header), static_cast<ssize_t>(sizeof header));
        EXPECT_EQ(std::string(header), std::to_string(c.length + 1));
        std::string body(c.length + 1, '-');
        EXPECT_EQ(readn(reader, body.data(), body.size()), static_cast<ssize_t>(body.size()));
        sender.join();
        EXPECT_EQ(sent, static_cast<int>(c.length + 1));
        EXPECT_EQ(body, text + std::string(1, '\0'));

        sender = std::thread([&] { sent = Send_Message(text.c_str(), writer); });
        char* got = Receive_Message(reader, true);
        sender.join();
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(std::string(got), text);
        std::free(got);
        close(fds[0]);
        close(fds[1]);
    }
}

TEST_F(Frames, EmptyText) {
    EXPECT_EQ(Send_Message("", sv[0]), 1);
    EXPECT_EQ(readRaw(51), std::string("1") + std::string(50, '\0'));
    EXPECT_EQ(Send_Message("", sv[0]), 1);
    char* buffer = Receive_Message(sv[1], false);
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(buffer, "");
    std::free(buffer);
}

// A length is decimal digits alone, followed by NUL padding: anything else
// in the header refuses the frame before any body byte is read.
TEST_F(Frames, HeadersWithoutAUsableLengthReadNoBody) {
    const std::string headers[] = {"0", "", "abc", "-5", " 3", "+3", "3abc", "3 ", "00", std::string("3\0x", 3)};
    for (const std::string& header : headers) {
        SCOPED_TRACE(header);
        sendHeader(header);
        sendRaw("xyz");
        EXPECT_EQ(Receive_Message(sv[1], true), nullptr);
        EXPECT_EQ(readRaw(3), "xyz");  // still unread
    }
}

TEST_F(Frames, LengthWithLeadingZerosIsTaken) {
    sendHeader("0004");
    sendRaw(std::string("abc\0", 4));
    char* buffer = Receive_Message(sv[1], true);
    ASSERT_NE(buffer, nullptr);
    EXPECT_STREQ(buffer, "abc");
    std::free(buffer);
}

TEST_F(Frames, BodyCutShortByTheSenderIsReturnedAsFarAsItArrived) {
    sendHeader("100");
    sendRaw(std::string(40, 'x'));
    closeEnd(0);
    char* buffer = Receive_Message(sv[1], true);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(buffer), std::string(40, 'x'));
    EXPECT_EQ(std::string(buffer + 40, 61), std::string(61, '\0'));
    std::free(buffer);
}

// The zeros after a body cut short are the receive's, not left over from
// memory used before: a full frame of the same length is received and
// freed first, so the allocator likely hands its bytes out again.
TEST_F(Frames, BodyCutShortAfterAFullFrameOfTheSameLengthHasZerosAfterIt) {
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(Send_Message(std::string(4095, 'y').c_str(), sv[0]), 4096);
        char* full = Receive_Message(sv[1], true);
        ASSERT_NE(full, nullptr);
        std::free(full);
        sendHeader("4096");
        sendRaw(std::string(1000, 'x'));
        shutdown(sv[0], SHUT_WR);
        char* cut = Receive_Message(sv[1], true);
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(std::string(cut, 1000), std::string(1000, 'x'));
        EXPECT_EQ(std::string(cut + 1000, 3097), std::string(3097, '\0'));
        std::free(cut);
        closeEnd(0);
        closeEnd(1);
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    }
}

// A frame that arrives in parts is read whole, and a receive takes its own
// frame only: the bytes of the next frame stay for the next receive.
TEST_F(Frames, FramesInPartsAndBackToBack) {
    const std::string body = std::string(3000, 'b') + std::string(1, '\0');
    std::string frame = std::to_string(body.size());
    frame.resize(QUARVEL_FRAME_HEADER_SIZE, '\0');
    frame += body;
    struct Case {
        const char* name;
        std::vector<size_t> cuts;  // the frame is written in parts ending here
    };
    const Case cases[] = {
        {"header's first byte alone", {1}},
        {"header but its last byte", {49}},
        {"header, then the body's first byte", {50, 51}},
        {"body cut in the middle", {50, 1500}},
        {"byte by byte through the header", {1, 2, 3, 4, 10, 20, 30, 40, 49, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::thread sender([&] {
            size_t from = 0;
            for (size_t cut : c.cuts) {
                EXPECT_EQ(write(sv[0], frame.data() + from, cut - from), static_cast<ssize_t>(cut - from));
                from = cut;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            // The rest with the whole of a second frame behind it.
            const std::string rest = frame.substr(from) + frame;
            EXPECT_EQ(write(sv[0], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
        });
        char* first = Receive_Message(sv[1], true);
        sender.join();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(std::string(first, body.size() + 1), body + std::string(1, '\0'));
        std::free(first);
        char* second = Receive_Message(sv[1], true);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(std::string(second), std::string(3000, 'b'));
        std::free(second);
    }
}

TEST_F(Frames, LengthOverTheLimitIsRefusedBeforeAllocating) {
    TransportLimits l = saved;
    l.max_body_length = 100;
    SetTransportLimits(l);
    sendHeader("100");
    sendRaw(std::string(99, 'y') + std::string(1, '\0'));
    char* buffer = Receive_Message(sv[1], true);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(buffer), std::string(99, 'y'));
    std::free(buffer);

    sendHeader("101");
    sendRaw(std::string(101, 'z'));
    EXPECT_EQ(Receive_Message(sv[1], true), nullptr);
}

TEST_F(Frames, TwoBillionBytesAnnouncedAreRefused) {
    // With the default limit. Were the length taken, the 10 bytes that do
    // arrive before the close would come back as a buffer.
    sendHeader("99999999999999999999");
    EXPECT_EQ(Receive_Message(sv[1], true), nullptr);
    sendHeader("2000000000");
    sendRaw("0123456789");
    closeEnd(0);
    EXPECT_EQ(Receive_Message(sv[1], true), nullptr);
}

TEST_F(Frames, StalledPeerIsDroppedWithinTheTimeOut) {
    struct Case {
        const char* name;
        bool server_side;
        std::string sent;
    };
    const Case cases[] = {
        {"silent, server side", true, ""},
        {"half a header, server side", true, std::string(25, '1')},
        {"half a header, client side", false, "12"},
        {"half a body", true, std::string("10") + std::string(48, '\0') + "abcd"},
    };
    TransportLimits l = saved;
    l.server_header_timeout_ms = 200;
    l.client_header_timeout_ms = 300;
    l.server_body_timeout_ms = 200;
    l.client_body_timeout_ms = 200;
    SetTransportLimits(l);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.sent.empty()) {
            sendRaw(c.sent);
        }
        const auto start = Clock::now();
        EXPECT_EQ(Receive_Message(sv[1], c.server_side), nullptr);
        const auto waited = Clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(150));
        EXPECT_LT(waited, std::chrono::seconds(10));
        drain();
    }
}

// On the server side a body must keep coming: a trickle under the least
// per interval is dropped long before the whole-body deadline, a body that
// comes in pieces at the rate is taken; a client waits its whole deadline.
TEST_F(Frames, ServerSideBodyIsDroppedWhenItTrickles) {
    TransportLimits l = saved;
    l.server_body_min_bytes = 32;
    l.server_body_interval_ms = 500;
    l.server_body_timeout_ms = 60000;
    l.client_body_timeout_ms = 60000;
    SetTransportLimits(l);
    struct Case {
        const char* name;
        bool server_side;
        std::vector<std::string> pieces;  // after the header, 50 ms apart
        bool taken;
    };
    const std::vector<std::string> bytes(20, "x");
    const Case cases[] = {
        {"a byte each 50 ms, server side", true, bytes, false},
        {"a byte each 50 ms, client side", false, bytes, true},
        {"two pieces of the least, server side", true, {std::string(32, 'y'), std::string(32, 'y')}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        size_t length = 0;
        for (const std::string& p : c.pieces) length += p.size();
        sendHeader(std::to_string(length));
        std::atomic<bool> stop{false};
        std::thread writer([&] {
            for (const std::string& p : c.pieces) {
                if (stop) return;
                sendRaw(p);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const auto start = Clock::now();
        char* buffer = Receive_Message(sv[1], c.server_side);
        const auto waited = Clock::now() - start;
        stop = true;
        writer.join();
        EXPECT_EQ(buffer != nullptr, c.taken);
        if (buffer != nullptr) {
            EXPECT_EQ(std::strlen(buffer), length);
        }
        std::free(buffer);
        EXPECT_LT(waited, std::chrono::seconds(30));
        drain();
    }
}

TEST_F(Frames, WritingToAClosedPeerFailsWithoutSignal) {
    closeEnd(1);
    BeginCapture();
    EXPECT_EQ(Send_Message("abc", sv[0]), -1);
    EXPECT_EQ(EndCapture(), "##### Attempt to write on an unconnected stream socket.\n");
}

TEST_F(Frames, DescriptorPassedToAnotherProcess) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        char byte = 'x';
        int received = -7;
        const ssize_t n = Read_fd(sv[1], &byte, 1, &received);
        if (n != 1 || byte != '\0' || received < 0) {
            _exit(2);
        }
        const char text[] = "from the worker";
        _exit(write(received, text, sizeof text - 1) == static_cast<ssize_t>(sizeof text - 1) ? 0 : 3);
    }
    const char nul = '\0';
    EXPECT_EQ(Write_fd(sv[0], &nul, 1, pipe_fds[1]), 1);
    close(pipe_fds[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    char got[64] = {0};
    EXPECT_EQ(read(pipe_fds[0], got, sizeof got), 15);
    EXPECT_STREQ(got, "from the worker");
    close(pipe_fds[0]);
}

TEST_F(Frames, ReadFdOutcomes) {
    char byte = 0;
    int received = 12345;
    sendRaw("x");  // data without a descriptor
    EXPECT_EQ(Read_fd(sv[1], &byte, 1, &received), 1);
    EXPECT_EQ(byte, 'x');
    EXPECT_EQ(received, -1);

    received = 12345;
    closeEnd(0);
    EXPECT_EQ(Read_fd(sv[1], &byte, 1, &received), 0);
    EXPECT_EQ(received, 12345);
}

int FreeLoopbackPort(bool keep_listening, int* keep) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    EXPECT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    if (keep_listening) {
        listen(s, 1);
        *keep = s;
    } else {
        close(s);
    }
    return ntohs(a.sin_port);
}

// The port MakeListenSocket(0) took, or -1.
int ListeningPort(int listener) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (listener < 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0) return -1;
    return ntohs(a.sin_port);
}

TEST(Sockets, ExchangeOverTcpRecordsThePeer) {
    const int listener = MakeListenSocket(0);
    const int port = ListeningPort(listener);
    ASSERT_GT(port, 0);

    std::string request;
    std::thread server([&] {
        const int conn = accept(listener, nullptr, nullptr);
        char* text = Receive_Message(conn, true);
        if (text != nullptr) {
            request = text;
            std::free(text);
        }
        Send_Message("answer", conn);
        close(conn);
    });
    const int sock = TCP_Con("127.0.0.1", port);
    ASSERT_GE(sock, 0);
    char* answer = Exchange_Message("request", sock, false);
    server.join();
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(answer, "answer");
    std::free(answer);
    EXPECT_EQ(request, "request");
    EXPECT_EQ(GetPeerIP(), "127.0.0.1");
    close(sock);
    close(listener);
}

// The peer's address is recorded in dotted decimal, each byte without
// leading zeros, for one, two and three digits at every place (every
// 127.x.y.z address is the loopback's, so a client bound to one of them is
// seen from there). A client that resets its connection before its peer is
// asked for leaves no peer, never the previous client's.
TEST(Sockets, ReceivedFramesRecordThePeerInDottedDecimal) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    socklen_t len = sizeof at;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&at), &len), 0);
    struct Case {
        const char* peer;
        bool reset;  // the client resets the connection after sending
        const char* seen;
    };
    const Case cases[] = {{"127.0.0.1", false, "127.0.0.1"},       {"127.10.200.3", false, "127.10.200.3"},
                          {"127.255.9.99", false, "127.255.9.99"}, {"127.1.23.254", false, "127.1.23.254"},
                          {"127.100.0.10", false, "127.100.0.10"}, {"127.0.0.7", true, ""},
                          {"127.0.0.8", false, "127.0.0.8"}};
    for (const auto& [peer, reset, seen] : cases) {
        SCOPED_TRACE(peer);
        const int client = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(client, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ASSERT_EQ(inet_pton(AF_INET, peer, &from.sin_addr), 1);
        ASSERT_EQ(bind(client, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
        ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
        const int conn = accept(listener, nullptr, nullptr);
        ASSERT_GE(conn, 0);
        ASSERT_GE(Send_Message("x", client), 0);
        char* text = Receive_Message(conn, true);
        ASSERT_NE(text, nullptr);
        std::free(text);
        if (reset) {
            const linger abort{1, 0};
            ASSERT_EQ(setsockopt(client, SOL_SOCKET, SO_LINGER, &abort, sizeof abort), 0);
            close(client);
            // The reset has arrived once the connection reads as failed.
            char byte;
            EXPECT_EQ(recv(conn, &byte, 1, 0), -1);
        }
        EXPECT_EQ(GetPeerIP(), seen);
        close(conn);
        if (!reset) close(client);
    }
    close(listener);
}

// The last frame of a connection: the same bytes as Send_Message, then the
// end of file while the sender still holds its descriptor (a frame held
// back for a close that never comes would time out here).
TEST(Sockets, FinalFrameArrivesWithTheEndOfFile) {
    const int listener = MakeListenSocket(0);
    const int port = ListeningPort(listener);
    ASSERT_GT(port, 0);
    const int sock = TCP_Con("127.0.0.1", port);
    ASSERT_GE(sock, 0);
    const int conn = accept(listener, nullptr, nullptr);
    ASSERT_GE(conn, 0);
    EXPECT_EQ(Send_Final_Message("last answer", conn), 12);
    char* got = Receive_Message(sock, false);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, "last answer");
    std::free(got);
    char byte;
    EXPECT_EQ(read(sock, &byte, 1), 0);
    close(conn);
    close(sock);
    close(listener);

    // Elsewhere (a socket pair) the frame is Send_Message's.
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    EXPECT_EQ(Send_Final_Message("x", sv[0]), 2);
    char frame[QUARVEL_FRAME_HEADER_SIZE + 2];
    EXPECT_EQ(readn(sv[1], frame, sizeof frame), static_cast<ssize_t>(sizeof frame));
    EXPECT_EQ(std::string(frame, 2), std::string("2\0", 2));
    EXPECT_EQ(std::string(frame + QUARVEL_FRAME_HEADER_SIZE, 2), std::string("x\0", 2));
    close(sv[0]);
    close(sv[1]);
}

// Given the text's length, the final frame is byte for byte the one that
// measures the text, a NUL in the text ending it the same way.
TEST(Sockets, FinalFrameOfAGivenLengthIsTheMeasuredOne) {
    const auto frameOf = [](const char* text, const size_t* length) {
        int sv[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
        const int sent = length ? Send_Final_Message(text, *length, sv[0]) : Send_Final_Message(text, sv[0]);
        std::string bytes;
        char block[256];
        for (ssize_t n; (n = read(sv[1], block, sizeof block)) > 0;) bytes.append(block, static_cast<size_t>(n));
        close(sv[0]);
        close(sv[1]);
        return std::to_string(sent) + ":" + bytes;
    };
    const std::string long_text(5000, 'q');
    for (const char* text : {"", "x", "<Message>answer</Message>", long_text.c_str(), "cut\0after"}) {
        const size_t length = std::strlen(text);
        EXPECT_EQ(frameOf(text, &length), frameOf(text, nullptr)) << text;
    }
    const size_t one = 1;
    EXPECT_EQ(frameOf("x", &one), std::string("2:2") + std::string(QUARVEL_FRAME_HEADER_SIZE - 1, '\0') +
                                      std::string("x\0", 2));
}

TEST(Sockets, ConnectFailures) {
    const int port = FreeLoopbackPort(false, nullptr);
    BeginCapture();
    const int refused = TCP_Con("127.0.0.1", port);
    const int refused_errno = errno;
    EXPECT_EQ(EndCapture(), "##### Connection refused by remote machine.\n");
    EXPECT_EQ(refused, -2);
    EXPECT_EQ(refused_errno, ECONNREFUSED);

    EXPECT_EQ(TCP_Con("no-such-host.invalid", port), -1);
    EXPECT_EQ(alarm(0), 0u);  // no alarm left running
}

// Names of digits and dots are read without the resolver: the address is
// the one the resolver itself gives for them (short forms and octal parts
// included), and one it refuses is refused.
TEST(Sockets, DottedAddressesResolveAsTheResolverReadsThem) {
    struct Case {
        const char* host;
        const char* address;  // dotted quad, or nullptr: not resolved
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"127.1", "127.0.0.1"},
        {"10.65539", "10.1.0.3"},
        {"0", "0.0.0.0"},
        {"4294967295", "255.255.255.255"},
        {"010.0.0.012", "8.0.0.10"},
        {"256.1.1.1", nullptr},
        {"1.2.3.4.5", nullptr},
        {"localhost", "127.0.0.1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        hostent entry{}, *result = nullptr;
        char work[4096];
        int h_error = 0;
        const bool resolver = gethostbyname_r(c.host, &entry, work, sizeof work, &result, &h_error) == 0 &&
                              result != nullptr && result->h_addr_list[0] != nullptr;
        const std::optional<HostAddress> got = Gethostbyname(c.host);
        ASSERT_EQ(got.has_value(), c.address != nullptr);
        ASSERT_EQ(resolver, c.address != nullptr);
        if (!got) continue;
        ASSERT_EQ(got->length, 4);
        char text[INET_ADDRSTRLEN] = {0};
        inet_ntop(AF_INET, got->bytes, text, sizeof text);
        EXPECT_STREQ(text, c.address);
        EXPECT_EQ(std::memcmp(got->bytes, result->h_addr_list[0], 4), 0);
    }
}

TEST(Sockets, ListenOnAPortInUseGivesUpAfterThreeBinds) {
    int holder = -1;
    const int port = FreeLoopbackPort(true, &holder);
    BeginCapture();
    const auto start = Clock::now();
    EXPECT_EQ(MakeListenSocket(port), -1);
    const auto waited = Clock::now() - start;
    EXPECT_EQ(EndCapture(),
              "[ERROR] Binding Error!! 1 try ..\n[ERROR] Binding Error!! 2 try ..\n"
              "[ERROR] Binding Error !! : Use other port ..\n");
    EXPECT_GE(waited, std::chrono::seconds(6));
    close(holder);
}

}  // namespace
