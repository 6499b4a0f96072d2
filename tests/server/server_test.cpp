// quarveld as a running service, with quarveld_check and quarveld_stop.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "protocol/ClientLIB.h"
#include "protocol/Transport.h"
#include "share/base64.h"
#include "support/server_fixture.h"

using namespace server_test;

namespace {

std::string b64(const std::string& s) {
    std::string out;
    ap_base64encode_string(out, s);
    return out;
}

std::string error_answer(int code, const std::string& text) {
    return "<Message><Header><Version>3.1.30</Version></Header><Body><Process>ERROR</Process><Object><Errcode>" +
           std::to_string(code) + "</Errcode><Errmsg>" + b64(text) + "</Errmsg></Object></Body></Message>";
}

// A frame header promising 1000 bytes and the first 9 of them.
std::string HalfRequest() {
    std::string head(50, '\0');
    head.replace(0, 4, "1000");
    return head + "<Message>";
}

// One frame of exactly these body bytes (their own NUL included by the
// caller) and the answer text; asked again while the busy checker answers.
std::string RawFrameExchange(int port, const std::string& body) {
    std::string frame(QUARVEL_FRAME_HEADER_SIZE, '\0');
    const std::string digits = std::to_string(body.size());
    frame.replace(0, digits.size(), digits);
    frame += body;
    for (int attempt = 0;; ++attempt) {
        const int c = Connect(port);
        if (c < 0) return "";
        std::string answer;
        if (writen(c, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size())) {
            std::unique_ptr<char, decltype(&free)> in(Receive_Message(c, false), &free);
            if (in) answer = in.get();
        }
        close(c);
        if (attempt >= 50 || answer.find("<Errcode>-1105</Errcode>") == std::string::npos) return answer;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool PortFree(int port) {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    const int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    const bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
}

}  // namespace

TEST(QuarveldCommandLine, UsageAndConfigurationErrors) {
    Output o = RunTool({kQuarveld});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("Usage: " + kQuarveld +
                         " [-DLlUVvh] <config filename>\n D : Daemon mode\n"
                         " l : logging all messages\n L : logging retrieval messages only\n"
                         " U : logging user messages\n V : Verbose mode \n v : version\n h : this help\n"),
              std::string::npos);
    o = RunTool({kQuarveld, "-h"});
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find(" L : logging retrieval message only\n U : logging user message\n"), std::string::npos);
    o = RunTool({kQuarveld, "-v"});
    EXPECT_EQ(o.out, "QUARVEL version 3.1.30\n");
    o = RunTool({kQuarveld, "-f"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out, "Config Filename does not exist!!\n");
    o = RunTool({kQuarveld, "-lL", "/nonexistent/a.xml"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.out,
              "Logging all messages\nLogging retrieval message only\nConfig File[/nonexistent/a.xml] not found..\n");
}

TEST(QuarveldCommandLine, ConfigurationPrintoutThenRefusedVolume) {
    Volume v(3,
             "<RESULTSET MAX_RESULT_SIZE=\"100\" SET_SIZE=\"5\" REUSE=\"yes\" TEMPORARY_TABLES=\"7\"/>"
             "<ACCESSLIST IP=\"10.1.*\" ADMIN=\"no\"/><RETRIEVE MAX_QUERY_SIZE=\"50\" MAX_SORTING_SIZE=\"0\"/>");
    WriteFileBytes(v.db + "/_db.ctrl_c", "");  // the start stops after the printout
    const Output o = RunTool({kQuarveld, v.config()});
    EXPECT_EQ(o.status, 1);
    const std::string eq(53, '='), dash(53, '-');
    const std::string expected =
        " config-sorting:0\nDATABASE _DIRECTORY :[" + v.db + "/]\n" + eq +
        "\n------------- Quarveld 3.1.30 ------------\n" + eq + "\n\n<Server> \n" + dash +
        "\nIP_ADDRRESS \t: 127.0.0.1\nPORT \t\t: " + std::to_string(v.port) +
        "\nNO_OF_CHILD \t: 3\nQUARVEL_ROOT \t:" QUARVEL_BUILD_DIR "\n\n<Database> \n" + dash +
        "\nDIRECTORY \t: " + v.db + "/\nNAME \t\t: db\nDESCRIPTION \t: test volume\n\n<ResultSet> \n" + dash +
        "\nMAX_RESULT_SIZE : 100\nREUSE \t\t: TRUE\nSET_SIZE \t: 5\nTEMPORARY_TABLES : 7\n\n<AccessList> \n" + dash +
        "\nIP \t\t: 127.0.0.1, admin : 1\nIP \t\t: 10.1.*, admin : 0\n" + dash + "\n\n<Retrieve> \n" + dash +
        "\nMAX_QUERY_SIZE \t: 50\n" + dash +
        "\n\nWARNING !!, the last loading job might be terminated abnormally.\n            check the status of "
        "DATABASE....\n";
    EXPECT_EQ(o.out, expected);

    // A bad memory option refuses the start.
    unlink((v.db + "/_db.ctrl_c").c_str());
    v.write_config(1, "<MEMORYDB><BAD/></MEMORYDB>");
    const Output bad = RunTool({kQuarveld, v.config()});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "Invalid MemoryDB Option\n");

    // A volume built by another version.
    v.write_config(1, "");
    WriteFileBytes(v.db + "/VERSION", "3.2.0");
    const Output old = RunTool({kQuarveld, v.config()});
    EXPECT_EQ(old.status, 1);
    EXPECT_NE(old.out.find("ERROR : this version(3.1.30) is not compatable with built versin(3.2.0)\n"
                           "[ERROR] Parent initialize error!! \n"),
              std::string::npos);
}

TEST(QuarveldCommandLine, PortInUse) {
    Volume v(1);
    const int taken = MakeListenSocket(v.port);
    ASSERT_GE(taken, 0);
    const Output o = RunTool({kQuarveld, v.config()});
    close(taken);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("[ERROR] Binding Error!! 1 try ..\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("[ERROR] Binding Error!! 2 try ..\n"), std::string::npos);
}

TEST(Quarveld, AnswersStatusErrorsAndStopsOnSignal) {
    Volume v(2, "<ACCESSLIST IP=\"127.0.0.2\"/><ACCESSLIST IP=\"127.1.*\"/>");
    Server s(v, {"-l", "-U"});
    ASSERT_TRUE(s.WaitReady()) << s.Drain();

    // CHECK_STATUS answered byte for byte, also to an address the list lacks.
    const std::string status_ok =
        "<Message><Header><Version>3.1.30</Version></Header><Body><Process>"
        "CHECK_STATUS_RESPONSE</Process><Object>";
    const std::string a1 = Exchange(v.port, RequestText("CHECK_STATUS"));
    EXPECT_EQ(a1.rfind(status_ok, 0), 0u) << a1;
    EXPECT_NE(a1.find("<Flag>TRUE</Flag>"), std::string::npos) << a1;
    EXPECT_NE(a1.find(b64("test volume")), std::string::npos);
    EXPECT_NE(Exchange(v.port, RequestText("CHECK_STATUS"), "127.0.0.3").find("<Flag>FALSE</Flag>"), std::string::npos);

    struct Case {
        std::string request, source, answer;
    } cases[] = {
        {RequestText("NO_SUCH_REQUEST"), "127.0.0.1", error_answer(-1103, "Invalid Service Request")},
        {RequestText(" RETRIEVE"), "127.0.0.1", error_answer(-1103, "Invalid Service Request")},
        {RequestText("PROCESS_MAP"), "127.0.0.1", error_answer(-1103, "Invalid Service Request")},
        {RequestText("CHECK_STATUS", "4.0.0"), "127.0.0.1",
         error_answer(-1009, "Protocol Version is not compatible with peer")},
        {"<Message><Header>", "127.0.0.1", error_answer(-1102, "Client Message Error")},
        {RequestText("GET_DB_INFO"), "127.0.0.3", error_answer(-1104, "Access Denied")},
        // The list lets 127.0.0.2 read but not write.
        {RequestText("APPEND_DOCUMENT"), "127.0.0.2", error_answer(-1104, "Access Denied")},
        {RequestText("DELETE_XML_NODE"), "127.0.0.2", error_answer(-1104, "Access Denied")},
        // A reader may send a statement; this one is empty.
        {RequestText("REVO_RETRIEVE"), "127.0.0.2", error_answer(-9021, "syntax error at ")},
    };
    for (const Case& k : cases) EXPECT_EQ(Exchange(v.port, k.request, k.source), k.answer) << k.request;

    // A prefix pattern matches whole octets: 127.1.* takes in 127.1.0.1, not 127.10.0.1.
    EXPECT_NE(Exchange(v.port, RequestText("CHECK_STATUS"), "127.1.0.1").find("<Flag>TRUE</Flag>"), std::string::npos);
    EXPECT_NE(Exchange(v.port, RequestText("CHECK_STATUS"), "127.10.0.1").find("<Flag>FALSE</Flag>"),
              std::string::npos);

    // A bulk request answered ERROR gives the client result 6 and the
    // server's code, not an empty list.
    {
        ClientLIB client("127.0.0.1", v.port, false);
        Cparameter_t request, answer;
        testing::internal::CaptureStdout();
        EXPECT_EQ(client.Request("GET_BULK_DOCUMENTS_FROM_RESULT", request, answer), CLIENT_ERROR_ANSWER);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(answer.errcode, -8104);  // set 0 is not stored
    }

    // SAVE_USER_LOG with -U: one line of the user log.
    {
        Cparameter_t r;
        r.userarea_text = "user line";
        const std::string saved = Exchange(v.port, MessageText("SAVE_USER_LOG", r));
        EXPECT_NE(saved.find("<Process>SAVE_LOG_RESPONSE</Process>"), std::string::npos) << saved;
        EXPECT_EQ(ReadFileBytes(v.db + "/u_quarveld.log"), "user line\n");
    }

    // CHECK_DIRTY_SET of a set that does not exist: dirty.
    const std::string dirty = Exchange(v.port, RequestText("CHECK_DIRTY_SET"));
    EXPECT_NE(dirty.find("CHECK_DIRTY_SET_RESPONSE</Process><Object><Flag>TRUE</Flag>"), std::string::npos) << dirty;

    // quarveld_check against the server and against an unused port.
    Output c = RunTool({kCheck, std::to_string(v.port)});
    EXPECT_EQ(c.status, 0);
    const std::string eq(53, '=');
    EXPECT_NE(c.out.find(eq + "\n---------- Quarveld_check 3.1.30 ----------\n" + eq +
                         "\nChecking Server Status (127.0.0.1:" + std::to_string(v.port) + ")........\n"),
              std::string::npos);
    EXPECT_NE(c.out.find(eq + "\n[Authorization]   : TRUE\n[Server_type]     : ORIGIN\n[QUARVEL Version] : 3.1.30\n"
                              "[DB Description]  : test volume\n"),
              std::string::npos)
        << c.out;
    EXPECT_EQ(c.out.find("WARNNING"), std::string::npos);
    c = RunTool({kCheck, std::to_string(FreePort())});
    EXPECT_EQ(c.status, 1);
    EXPECT_NE(c.out.find("ERROR : 111\n"), std::string::npos);
    EXPECT_NE(c.out.find("ERROR : Connect Failure(-1001)\n"), std::string::npos);
    c = RunTool({kCheck});
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.out, "Usage : " + kCheck + " <port #> [ip address]\n");

    // A request text holding a line feed stays one line of the request log.
    std::string with_lf = RequestText("CHECK_STATUS");
    with_lf.insert(with_lf.find("<Body>"), "\r\n");
    EXPECT_EQ(Exchange(v.port, with_lf).rfind(status_ok, 0), 0u);

    // A burst from several clients: the parent may keep its lines back while
    // further events wait, but once it waits for the next event every pass
    // is out, the last one's status block included, with no stop needed.
    {
        const auto ends = [&] {
            const std::string out = s.Drain();
            std::size_t n = 0;
            for (std::size_t at = out.find("\nwrite end\n"); at != std::string::npos;
                 at = out.find("\nwrite end\n", at + 1))
                ++n;
            return n;
        };
        const std::size_t before = ends();
        std::vector<std::thread> clients;
        std::atomic<int> answered{0};
        for (int k = 0; k < 4; ++k)
            clients.emplace_back([&] {
                for (int i = 0; i < 10; ++i)
                    if (Exchange(v.port, RequestText("CHECK_STATUS")).rfind(status_ok, 0) == 0) ++answered;
            });
        for (std::thread& t : clients) t.join();
        EXPECT_EQ(answered, 40);
        const std::string last_block_end = "\n" + std::string(75, '=') + "\n";
        for (int wait = 0; wait < 250 && (ends() < before + 40 || !s.Drain().ends_with(last_block_end)); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_GE(ends(), before + 40);
        EXPECT_TRUE(s.Drain().ends_with(last_block_end));
    }

    const Output o = s.Stop(SIGUSR1);
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("[MESSAGE]:quarveld has been terminated clearly.."), std::string::npos);
    EXPECT_NE(o.out.find("################## Statistics #################\nTotal Work Count : "), std::string::npos);
    // The parent's console lines are written a pass at a time: none is lost
    // at the stop or written twice by a child. Every hand-over (to a worker
    // or to the busy checker) has its "write end", and the next pass's line
    // and status block follow it.
    {
        auto count = [&](const std::string& what) {
            std::size_t n = 0;
            for (std::size_t at = o.out.find(what); at != std::string::npos; at = o.out.find(what, at + 1)) ++n;
            return n;
        };
        auto number_after = [&](const std::string& label) {
            const std::size_t at = o.out.find(label);
            return at == std::string::npos ? -1L : std::atol(o.out.c_str() + at + label.size());
        };
        const long handed = number_after("Total Work Count : ") + number_after("Busy_Checker  : ");
        EXPECT_GT(handed, 10);
        EXPECT_EQ(static_cast<long>(count("\nwrite end\n")), handed) << o.out;
        EXPECT_EQ(count("\nwrite end\nsig_go : 1 , all_idle : 1\n" + std::string(75, '=') + "\n Listen Port\t\t: "),
                  count("\nwrite end\n"));
        EXPECT_GE(count("sig_go : 1 , all_idle : 1\n"), count("\nwrite end\n") + 1);
    }
    EXPECT_NE(access((v.db + "/quarveld" + std::to_string(v.port) + ".pid").c_str(), F_OK), 0);
    const std::string log = ReadFileBytes(v.db + "/quarveld.log");
    EXPECT_NE(log.find("<Header><Version>3.1.30</Version></Header>&#13;&#10;<Body>"), std::string::npos);
    EXPECT_NE(log.find("############## Quarvel Complete Report #############"), std::string::npos);
}

// A request ends at the first NUL of its frame: what follows is never
// read, and the answer is the one to the text before it.
TEST(Quarveld, RequestEndsAtTheFirstNulOfItsFrame) {
    Volume v(2);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();
    const std::string nul(1, '\0');
    const std::string status = RequestText("CHECK_STATUS");
    struct Case {
        std::string before, after;
    } cases[] = {
        {status, "<Message>"},
        {status, RequestText("NO_SUCH_REQUEST")},
        {RequestText("NO_SUCH_REQUEST"), status},
        {"<Message><Header>", status.substr(17)},
        {"", status},
        {status.substr(0, status.size() - 1), ">"},
    };
    for (const Case& c : cases) {
        const std::string want = RawFrameExchange(v.port, c.before + nul);
        ASSERT_NE(want, "") << c.before;
        EXPECT_EQ(RawFrameExchange(v.port, c.before + nul + c.after + nul), want) << c.before;
        // A frame cut short of its own NUL by the sender reads the same.
        EXPECT_EQ(RawFrameExchange(v.port, c.before + nul + c.after), want) << c.before;
    }
    EXPECT_NE(RawFrameExchange(v.port, status + nul + "tail").find("CHECK_STATUS_RESPONSE"), std::string::npos);
    EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
}

TEST(Quarveld, BusyCheckerAnswersWhileTheWorkerIsHeld) {
    Volume v(1);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();
    HeldRequest held(v.port);
    ASSERT_TRUE(held.connected());
    ASSERT_TRUE(s.WaitWorkers(1)) << s.Drain();
    EXPECT_EQ(Exchange(v.port, RequestText("CHECK_STATUS"), "127.0.0.1", false),
              error_answer(-1105, "Server Busy") + "\n");
    // The worker kept the request to its end and answers it.
    EXPECT_NE(held.Release().find("CHECK_STATUS_RESPONSE"), std::string::npos);
    EXPECT_NE(Exchange(v.port, RequestText("CHECK_STATUS")).find("CHECK_STATUS_RESPONSE"), std::string::npos);
    EXPECT_EQ(s.Stop(SIGINT).status, 0);
}

// Both workers held by slow clients and a stream of clients meanwhile: the
// parent always has a connection waiting (each goes to the busy checker
// after the short wait for a worker), and a stop signal must still be taken
// at once, not when the stream ends.
TEST(Quarveld, StopSignalEndsTheServerUnderASteadyStreamOfConnections) {
    for (const int signo : {SIGINT, SIGUSR1}) {
        Volume v(2);
        v.write_config(2, "", " BODY_MIN_SECONDS=\"60\" BODY_TIMEOUT=\"120\"");
        Server s(v);
        ASSERT_TRUE(s.WaitReady()) << s.Drain();
        std::vector<int> slow;
        for (int k = 0; k < 2; ++k) {
            slow.push_back(Connect(v.port));
            ASSERT_GE(slow.back(), 0);
            ASSERT_EQ(write(slow.back(), HalfRequest().data(), HalfRequest().size()), 59);
        }
        std::atomic<bool> load{true};
        std::atomic<int> answered{0};
        std::vector<std::thread> clients;
        for (int k = 0; k < 12; ++k)
            clients.emplace_back([&] {
                while (load)
                    if (!Exchange(v.port, RequestText("CHECK_STATUS"), "127.0.0.1", false).empty()) ++answered;
            });
        while (answered < 30) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        kill(s.pid(), signo);
        const auto sent = std::chrono::steady_clock::now();
        while (s.Drain().find("Parent has just catched The Interrupt signal") == std::string::npos &&
               std::chrono::steady_clock::now() - sent < std::chrono::seconds(3))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_NE(s.Drain().find("Parent has just catched The Interrupt signal"), std::string::npos)
            << "signal " << signo << " not taken while the clients keep coming";
        // The slow clients go; the stream goes on until the server has ended.
        for (const int c : slow) close(c);
        const Output o = s.Wait(5);
        load = false;
        for (std::thread& t : clients) t.join();
        EXPECT_EQ(o.status, 0) << "signal " << signo;
        EXPECT_NE(o.out.find("[MESSAGE]:quarveld has been terminated clearly.."), std::string::npos);
        EXPECT_NE(access((v.db + "/quarveld" + std::to_string(v.port) + ".pid").c_str(), F_OK), 0);
    }
}

// Connections that send nothing, more than there are workers: each is
// closed after its own 2-second wait for a header, the busy checker's ones
// side by side, and the clients that come meanwhile are answered at once
// ("Server Busy" while both workers are held) rather than after the sum
// of the silent waits.
TEST(Quarveld, SilentConnectionsEachCostTheirOwnWait) {
    Volume v(2);
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();
    using Clock = std::chrono::steady_clock;
    const auto opened = Clock::now();
    std::vector<int> silent;
    for (int k = 0; k < 5; ++k) {
        silent.push_back(Connect(v.port));
        ASSERT_GE(silent.back(), 0);
    }
    ASSERT_TRUE(s.WaitWorkers(2)) << s.Drain();  // all five handed over

    std::vector<std::string> answers(6);
    std::vector<Clock::duration> took(6);
    std::vector<std::thread> clients;
    for (int k = 0; k < 6; ++k)
        clients.emplace_back([&, k] {
            const auto t0 = Clock::now();
            answers[k] = Exchange(v.port, RequestText("CHECK_STATUS"), "127.0.0.1", false);
            took[k] = Clock::now() - t0;
        });
    for (std::thread& t : clients) t.join();
    for (int k = 0; k < 6; ++k) {
        EXPECT_TRUE(answers[k] == error_answer(-1105, "Server Busy") + "\n" ||
                    answers[k].find("CHECK_STATUS_RESPONSE") != std::string::npos)
            << answers[k];
        // Less than two silent waits: no client waits behind the others' silence.
        EXPECT_LT(took[k], std::chrono::milliseconds(3500)) << "client " << k;
    }
    // Every silent connection is closed by the server after its own wait.
    for (const int c : silent) {
        pollfd p{c, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 10000), 1);
        char buf[64];
        EXPECT_LE(recv(c, buf, sizeof buf, MSG_DONTWAIT), 0);
        const auto closed = Clock::now() - opened;
        EXPECT_GE(closed, std::chrono::milliseconds(1900));
        EXPECT_LT(closed, std::chrono::milliseconds(4000));
        close(c);
    }
    EXPECT_NE(Exchange(v.port, RequestText("CHECK_STATUS")).find("CHECK_STATUS_RESPONSE"), std::string::npos);
    const Output o = s.Stop(SIGUSR1);
    EXPECT_EQ(o.status, 0);
    // Each silent connection has its line; none was answered.
    std::size_t errors = 0;
    for (std::size_t at = o.out.find("Receive Message Error.."); at != std::string::npos;
         at = o.out.find("Receive Message Error..", at + 1))
        ++errors;
    EXPECT_EQ(errors, 5u) << o.out;
}

TEST(Quarveld, GarbageAndStalledClientsDoNotStopTheService) {
    Volume v(2);
    v.write_config(2, "", " BODY_TIMEOUT=\"2\"");
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();

    // Random bytes, and a header that promises more than comes.
    std::string noise(300, '\0');
    srand(7);
    for (char& c : noise) c = static_cast<char>(rand() & 0xFF);
    for (const std::string& raw : {noise, std::string("99999999999999999999") + std::string(40, '\0') + "xx"}) {
        const int c = Connect(v.port);
        ASSERT_GE(c, 0);
        ASSERT_EQ(write(c, raw.data(), raw.size()), static_cast<ssize_t>(raw.size()));
        shutdown(c, SHUT_WR);
        char buf[256];
        while (read(c, buf, sizeof buf) > 0) {
        }
        close(c);
    }
    // A half message, then silence: dropped after the body deadline while
    // the other worker serves.
    const int stalled = Connect(v.port);
    ASSERT_GE(stalled, 0);
    ASSERT_EQ(write(stalled, HalfRequest().data(), HalfRequest().size()), 59);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NE(Exchange(v.port, RequestText("CHECK_STATUS")).find("CHECK_STATUS_RESPONSE"), std::string::npos);
    const auto t0 = std::chrono::steady_clock::now();
    char buf[64];
    EXPECT_EQ(read(stalled, buf, sizeof buf), 0);  // the worker closed it
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(30));
    close(stalled);
    EXPECT_NE(Exchange(v.port, RequestText("CHECK_STATUS")).find("CHECK_STATUS_RESPONSE"), std::string::npos);
    EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
}

// As many slow clients as workers, one silent after half a body and one
// sending a byte a second: each is dropped when its body falls under the
// configured rate, and a normal client is answered soon after, not when
// the whole-body deadline has passed.
TEST(Quarveld, SlowClientsAreDroppedAndTheServiceGoesOn) {
    Volume v(2);
    v.write_config(2, "", " BODY_MIN_BYTES=\"64\" BODY_MIN_SECONDS=\"1\" BODY_TIMEOUT=\"60\"");
    Server s(v);
    ASSERT_TRUE(s.WaitReady()) << s.Drain();
    const int silent = Connect(v.port);
    const int trickler = Connect(v.port);
    ASSERT_GE(silent, 0);
    ASSERT_GE(trickler, 0);
    ASSERT_EQ(write(silent, HalfRequest().data(), HalfRequest().size()), 59);
    ASSERT_EQ(write(trickler, HalfRequest().data(), 50), 50);
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        // A byte a second until the server closes the connection.
        for (int i = 0; i < 120 && !stop; ++i) {
            if (send(trickler, "<", 1, MSG_NOSIGNAL) != 1) return;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });
    const auto t0 = std::chrono::steady_clock::now();
    const auto bound = t0 + std::chrono::seconds(30);
    std::string answer;
    while (std::chrono::steady_clock::now() < bound && answer.find("CHECK_STATUS_RESPONSE") == std::string::npos) {
        answer = Exchange(v.port, RequestText("CHECK_STATUS"), "127.0.0.1", false);
        if (answer.find("CHECK_STATUS_RESPONSE") == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_NE(answer.find("CHECK_STATUS_RESPONSE"), std::string::npos) << answer;
    // Both slow connections were closed by their workers, long before the
    // whole-body deadline.
    for (const int c : {silent, trickler}) {
        pollfd p{c, POLLIN, 0};
        char buf[64];
        EXPECT_EQ(poll(&p, 1, 30000), 1);
        EXPECT_LE(recv(c, buf, sizeof buf, MSG_DONTWAIT), 0);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(50));
    stop = true;
    trickle.join();
    close(silent);
    close(trickler);
    EXPECT_NE(Exchange(v.port, RequestText("CHECK_STATUS")).find("CHECK_STATUS_RESPONSE"), std::string::npos);
    EXPECT_EQ(s.Stop(SIGUSR1).status, 0);
}

TEST(Quarveld, KilledWorkerStopsTheServerAndARestartWorks) {
    Volume v(2);
    {
        Server s(v);
        ASSERT_TRUE(s.WaitReady()) << s.Drain();
        const std::vector<pid_t> children = s.Children();
        ASSERT_EQ(children.size(), 2u);
        kill(children[1], SIGKILL);
        const Output o = s.Wait();
        EXPECT_EQ(o.status, 1);
        EXPECT_NE(o.out.find("[ERROR] 1th child terminated Unexpectedly "), std::string::npos);
        EXPECT_NE(o.out.find("[MESSAGE]:quarveld has been terminated clearly.."), std::string::npos);
        EXPECT_NE(access((v.db + "/quarveld" + std::to_string(v.port) + ".pid").c_str(), F_OK), 0);
    }
    Server again(v);
    ASSERT_TRUE(again.WaitReady()) << again.Drain();
    EXPECT_NE(Exchange(v.port, RequestText("CHECK_STATUS")).find("CHECK_STATUS_RESPONSE"), std::string::npos);

    // quarveld_stop: its lines, and the port free afterwards.
    const Output stop = RunTool({kStop, v.config()});
    EXPECT_EQ(stop.status, 0) << stop.out;
    const std::string eq(53, '='), dash(53, '-');
    EXPECT_NE(stop.out.find(eq + "\n---------- Quarveld_stop 3.1.30 ----------\n" + eq + "\n"), std::string::npos);
    EXPECT_NE(
        stop.out.find("\n<Server> \n" + dash + "\nIP_ADDRRESS \t: 127.0.0.1\nPORT \t\t: " + std::to_string(v.port) +
                      "\n\n<Database> \n" + dash + "\nDIRECTORY \t: " + v.db +
                      "\nNAME \t\t: db\nDESCRIPTION \t: test volume\n" + dash + "\nChecking Server Status........\n"),
        std::string::npos)
        << stop.out;
    EXPECT_NE(stop.out.find("---> OK..\n"), std::string::npos);
    EXPECT_NE(stop.out.find("Killing (" + std::to_string(again.pid()) + ").........\n" + std::string(22, '<') +
                            " Checking " + std::string(21, '>') + "\n"),
              std::string::npos);
    EXPECT_NE(stop.out.find(std::string(23, '<') + " Checked " + std::string(21, '>') +
                            "\nQuarveld has been terminated clearly..\n"),
              std::string::npos);
    EXPECT_EQ(again.Wait().status, 0);
    EXPECT_TRUE(PortFree(v.port));
}

TEST(Quarveld, WorkerThatCannotStartStopsTheServerCleanly) {
    Volume v(2);
    TempDir root;  // an installation root without dictionaries
    mkdir(root.file("lib").c_str(), 0755);
    std::string text = ReadFileBytes(v.config());
    text.replace(text.find(QUARVEL_BUILD_DIR), std::string(QUARVEL_BUILD_DIR).size(), root.path());
    WriteFileBytes(v.config(), text);
    Server s(v);
    const Output o = s.Wait();
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("Server initializing error..."), std::string::npos);
    EXPECT_NE(o.out.find("[MESSAGE]:quarveld has been terminated clearly.."), std::string::npos) << o.out;
    EXPECT_NE(access((v.db + "/quarveld" + std::to_string(v.port) + ".pid").c_str(), F_OK), 0);
}

TEST(Quarveld, DaemonKeepsTheVolumeLockAndStops) {
    Volume v(1);
    const Output started = RunTool({kQuarveld, "-D", v.config()});
    EXPECT_EQ(started.status, 0);
    const std::string pid_file = v.db + "/quarveld" + std::to_string(v.port) + ".pid";
    std::string answer;
    for (int i = 0; i < 600 && answer.find("CHECK_STATUS_RESPONSE") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        answer = Exchange(v.port, RequestText("CHECK_STATUS"));
    }
    ASSERT_NE(answer.find("CHECK_STATUS_RESPONSE"), std::string::npos);
    const pid_t daemon = static_cast<pid_t>(std::atoi(ReadFileBytes(pid_file).c_str()));
    EXPECT_GT(daemon, 1);
    // A second server on the volume is refused while the daemon holds the lock.
    const Output second = RunTool({kQuarveld, v.config()});
    EXPECT_EQ(second.status, 1);
    EXPECT_NE(second.out.find("WARNING !!, check if the server is already launched..."), std::string::npos);
    const Output stop = RunTool({kStop, v.config()});
    EXPECT_EQ(stop.status, 0) << stop.out;
    for (int i = 0; i < 100 && kill(daemon, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(kill(daemon, 0), 0);
    if (kill(daemon, 0) == 0) kill(daemon, SIGKILL);
    server_test::RemoveSegments();
}

TEST(QuarveldStop, RefusesWhatIsNotTheServer) {
    Volume v(1);
    const std::string pid_file = v.db + "/quarveld" + std::to_string(v.port) + ".pid";
    // No pid file.
    Output o = RunTool({kStop, v.config()});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("ERROR : Connect Failure(-1001)\n"), std::string::npos);
    EXPECT_NE(o.out.find("Pid file dose not exist.. check it out !! \n"), std::string::npos);
    // A pid that does not hold the volume lock, and pids that name groups.
    for (const std::string& text : {std::to_string(getpid()), std::string("1"), std::string("-1"), std::string("x")}) {
        WriteFileBytes(pid_file, text);
        o = RunTool({kStop, v.config()});
        EXPECT_EQ(o.status, 1) << text;
        EXPECT_EQ(o.out.find("Killing ("), std::string::npos) << text;
    }
    o = RunTool({kStop, "/nonexistent.xml"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.out.find("/nonexistent.xml parsing error !!\n"), std::string::npos);
}

TEST(ClientLib, ResultsOfFailedRequests) {
    ClientLIB client("127.0.0.1", FreePort(), false);
    Cparameter_t request, answer;
    testing::internal::CaptureStdout();
    EXPECT_EQ(client.Request("RETRIEVE", request, answer), CLIENT_BAD_PARAMETER);
    EXPECT_EQ(answer.errcode, -1005);
    EXPECT_EQ(answer.errmsg, "Invalid Parameter");
    Cparameter_t a2;
    EXPECT_EQ(client.Request("SORT_BY_SECTION", request, a2), CLIENT_NO_CONNECTION);
    EXPECT_EQ(a2.errcode, -1001);
    EXPECT_EQ(a2.errmsg, "Connect Failure");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "parameter error\n##### Connection refused by remote machine.\nERROR : 111\n");
}

namespace {

// A peer on 127.0.0.1 that reads one frame per connection and sends back
// what `reply` makes of it, until it is destroyed.
class CannedPeer {
public:
    explicit CannedPeer(std::function<std::string(const std::string&)> reply) : reply_(std::move(reply)) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 8) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                const int c = accept(fd_, nullptr, nullptr);
                if (c < 0) return;
                if (char* in = Receive_Message(c, true)) {
                    Send_Message(reply_(in).c_str(), c);
                    free(in);
                }
                close(c);
            }
        });
    }
    ~CannedPeer() {
        shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        close(fd_);
    }
    int port() const { return port_; }

private:
    std::function<std::string(const std::string&)> reply_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace

// A client that reads its own request back (a connect to itself on an
// ephemeral port, an echoing peer) or the answer of another request takes
// none of it for an answer: result 4, -1004, nothing copied.
TEST(ClientLib, OnlyTheRequestsOwnAnswerOrErrorIsTaken) {
    Cparameter_t stored;
    stored.documents.resize(1);
    stored.documents[0].document_id = 77;
    Cparameter_t refused;
    refused.errcode = -1105;
    refused.errmsg = "Server Busy";
    const auto echo = [](const std::string& in) { return in; };
    const auto as = [](const std::string& name, const Cparameter_t& r) {
        return [name, r](const std::string&) { return MessageText(name, r); };
    };
    struct Case {
        const char* request;
        std::function<std::string(const std::string&)> reply;
        int result;
        int errcode;
        size_t documents;
    };
    const Case cases[] = {
        {"APPEND_DOCUMENT", echo, CLIENT_BAD_ANSWER, -1004, 0},
        {"CHECK_STATUS", echo, CLIENT_BAD_ANSWER, -1004, 0},
        {"SAVE_USER_LOG", echo, CLIENT_BAD_ANSWER, -1004, 0},
        {"GET_BULK_DOCUMENTS_FROM_RESULT", echo, CLIENT_BAD_ANSWER, -1004, 0},
        {"RETRIEVE_BULK_GROUPBY", echo, CLIENT_BAD_ANSWER, -1004, 0},
        {"APPEND_DOCUMENT", as("UPDATE_DOCUMENT_RESPONSE", stored), CLIENT_BAD_ANSWER, -1004, 0},
        {"GET_BULK_DOCUMENTS_FROM_RESULT", as("GET_DOCUMENTS_FROM_RESULT_RESPONSE", stored), CLIENT_BAD_ANSWER,
         -1004, 0},
        {"SAVE_USER_LOG", as("SAVE_USER_LOG_RESPONSE", Cparameter_t()), CLIENT_BAD_ANSWER, -1004, 0},
        // The answers that are taken.
        {"APPEND_DOCUMENT", as("APPEND_DOCUMENT_RESPONSE", stored), CLIENT_OK, 0, 1},
        {"SAVE_USER_LOG", as("SAVE_LOG_RESPONSE", Cparameter_t()), CLIENT_OK, 0, 0},
        {"GET_BULK_DOCUMENTS_FROM_RESULT", as("GET_BULK_DOCUMENTS_FROM_RESULT_RESPONSE", stored), CLIENT_OK, 0, 1},
        {"APPEND_DOCUMENT", as("ERROR", refused), CLIENT_ERROR_ANSWER, -1105, 0},
        {"RETRIEVE_BULK_GROUPBY", as("ERROR", refused), CLIENT_ERROR_ANSWER, -1105, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.request) + " " + c.reply(MessageText(c.request, Cparameter_t())));
        CannedPeer peer(c.reply);
        ASSERT_GT(peer.port(), 0);
        ClientLIB client("127.0.0.1", peer.port(), false);
        Cparameter_t request = stored;
        Cparameter_t answer;
        testing::internal::CaptureStdout();
        const int result = client.Request(c.request, request, answer);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(answer.errcode, c.errcode);
        EXPECT_EQ(answer.documents.size(), c.documents);
        if (c.result == CLIENT_BAD_ANSWER) {
            EXPECT_EQ(answer.errmsg, "Server Message Error");
            EXPECT_EQ(out, " free out_data\nMessage Parsing Error..\n");
        }
    }
}
