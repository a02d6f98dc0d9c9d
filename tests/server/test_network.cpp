// The network loop on loopback, in-process: malformed lines of every kind answered with their
// SCPI error while the server goes on serving, a client that sends nothing disconnected, the
// most clients, the addresses refused before listening, and the end of the server finishing
// the word on the wires and sending nothing after it.

#include "cli/Cli.h"
#include "server/Scpi.h"
#include "server/Server.h"
#include "server/serverfixture.h"
#include "support/BoardLinkOver.h"

#include "support/CaseName.h"

#include <asio.hpp>

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace {

using asio::ip::tcp;

// A server on a free port of loopback, run on a thread of its own.
class RunningServer {
public:
    explicit RunningServer(Server::Config config = {}, std::shared_ptr<BoardLink> link = nullptr)
    {
        config.listen = "127.0.0.1:0";
        config.handleSignals = false;
        if (!link)
            link = boardLinkOver(std::make_shared<RecordingLink>());
        server_ = std::make_unique<Server::NetworkServer>(
            config, std::vector<Server::BoardSetup>{
                        {"board", settingOf({{"chip", "adf4113"}, {"pause-ms", "0"}}), link}});
        thread_ = std::thread([this] { server_->run(); });
    }
    ~RunningServer() { stop(); }
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    void stop()
    {
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }
    unsigned short port() const { return server_->port(); }

private:
    std::unique_ptr<Server::NetworkServer> server_;
    std::thread thread_;
};

// A client with blocking reads and writes.
class Client {
public:
    explicit Client(unsigned short port) : socket_(io_)
    {
        socket_.connect({asio::ip::make_address("127.0.0.1"), port});
    }
    // A server that refused or closed the connection shows in line().
    void send(const std::string& bytes)
    {
        asio::error_code ignored;
        asio::write(socket_, asio::buffer(bytes), ignored);
    }
    // Closes the client's side: it sends nothing more, and still reads.
    void endInput() { socket_.shutdown(tcp::socket::shutdown_send); }
    // The next line, or "<closed>" when the server closed the connection.
    std::string line()
    {
        asio::error_code error;
        const std::size_t n = asio::read_until(socket_, buffer_, '\n', error);
        if (error)
            return "<closed>";
        std::string text(asio::buffers_begin(buffer_.data()),
                         asio::buffers_begin(buffer_.data()) + static_cast<std::ptrdiff_t>(n) - 1);
        buffer_.consume(n);
        return text;
    }
    std::string query(const std::string& text)
    {
        send(text + "\n");
        return line();
    }

private:
    asio::io_context io_;
    tcp::socket socket_;
    asio::streambuf buffer_;
};

struct BadLine {
    const char* name;
    std::string bytes; // the end of line included
    int code;          // what SYSTem:ERRor? then says
};

class BadLines : public testing::TestWithParam<BadLine> {};

TEST_P(BadLines, AreAnsweredWithTheirErrorAndTheServerGoesOn)
{
    const BadLine& c = GetParam();
    RunningServer server;
    Client client(server.port());
    client.send(c.bytes);
    const std::string entry = client.query("SYST:ERR?");
    EXPECT_EQ(std::atoi(entry.c_str()), c.code) << entry;
    EXPECT_EQ(client.query("SYST:ERR?"), "0,\"No error\"") << "one error for the line";
    EXPECT_EQ(client.query("*IDN?").substr(0, 18), "demoboard,adf4113,");
    Client another(server.port());
    EXPECT_EQ(another.query("FREQ?"), "7.500000000E+08");
}

INSTANTIATE_TEST_SUITE_P(
    Server, BadLines,
    testing::Values(BadLine{"BinaryGarbage", std::string("\x00\xFF\x13\x7F\xC3(", 6) + "\n", -101},
                    BadLine{"HighBytesInAHeader", "FR\xC3\xA9Q 1 GHZ\n", -101},
                    BadLine{"HugeNumber", "FREQ 1" + std::string(300, '0') + "\n", -124},
                    BadLine{"HugeExponent", "FREQ 1E999999999999\n", -123},
                    BadLine{"ValueFarAboveTheRange", "FREQ 1E300\n", -222},
                    BadLine{"UnknownUnit", "FREQ 760 FURLONG\n", -131},
                    BadLine{"UnterminatedString", "REG:FIEL \"Muxout control,1\n", -151},
                    BadLine{"OnlyPunctuation", ",,,:\n", -102},
                    BadLine{"LineOfAMegabyte",
                            "FREQ " + std::string(std::size_t{1024} * 1024, '7') + "\n", -363},
                    BadLine{"MegabyteOfOneString",
                            "REG:FIEL '" + std::string(std::size_t{1024} * 1024, 'x') + "',1\n",
                            -363},
                    BadLine{"CarriageReturnAndLineFeed", "FOO\r\n", -113}),
    caseName);

TEST(Server, ALineJustBelowTheLimitIsRead)
{
    RunningServer server;
    Client client(server.port());
    const std::string filler(Scpi::maxLineLength - 6, ' ');
    client.send("*IDN?" + filler + "\n"); // 64 KiB less one byte, the blanks after the header
    EXPECT_EQ(client.line().substr(0, 9), "demoboard");
}

TEST(Server, AnIdleClientIsDisconnectedAndAnotherServed)
{
    Server::Config config;
    config.idleTimeout = std::chrono::milliseconds(100);
    RunningServer server(config);
    Client idle(server.port());
    EXPECT_EQ(idle.line(), "<closed>");
    Client next(server.port());
    EXPECT_EQ(next.query("*OPC?"), "1");
}

TEST(Server, ServesAtMostItsClients)
{
    Server::Config config;
    config.maxClients = 2;
    RunningServer server(config);
    Client a(server.port());
    Client b(server.port());
    EXPECT_EQ(a.query("*OPC?"), "1");
    EXPECT_EQ(b.query("*OPC?"), "1");
    Client refused(server.port());
    EXPECT_EQ(refused.line(), "<closed>");
}

// A client that closes its connection while its line waits for the board's words gives up its
// place among the clients and its lock at once; the words go on to be sent whole.
TEST(Server, AClientGoneWhileItsBoardSendsLetsGoOfItsPlaceAndItsLock)
{
    Server::Config config;
    config.maxClients = 1;
    auto link = std::make_shared<HeldLink>();
    RunningServer server(config, boardLinkOver(link));
    {
        Client gone(server.port());
        EXPECT_EQ(gone.query("SYST:LOCK:REQ?"), "1");
        gone.send("INIT;*OPC?\n");
        link->waitUntilReached();
    }
    // The server sees the close as soon as it reads; until then the next client is refused.
    std::unique_ptr<Client> next;
    std::string answer = "<closed>";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (answer == "<closed>" && std::chrono::steady_clock::now() < deadline) {
        next = std::make_unique<Client>(server.port());
        answer = next->query("SYST:LOCK:REQ?");
    }
    EXPECT_EQ(answer, "1") << "the place and the lock of the client gone";
    link->open();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->query("*OPC?"), "1");
    EXPECT_EQ(link->words().size(), 3U) << "the words of the client gone, whole";
}

// A client that closes only its sending side (nc -N, a script's shutdown) is answered every
// line it sent, the last one ended by the close as by its '\n' (printf '*IDN?' | nc), then
// the server closes.
TEST(Server, AClientThatClosesItsSideIsAnsweredItsLines)
{
    auto link = std::make_shared<HeldLink>();
    RunningServer server({}, boardLinkOver(link));
    Client client(server.port());
    client.send("FREQ 760 MHZ\n*OPC?\n*IDN?");
    client.endInput();
    link->waitUntilReached();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the end read while it sends
    link->open();
    EXPECT_EQ(client.line(), "1");
    EXPECT_EQ(client.line().substr(0, 9), "demoboard");
    EXPECT_EQ(client.line(), "<closed>");
    EXPECT_EQ(link->words().size(), 1U);
}

TEST(Server, RefusesToListenBeyondLoopbackWithoutAllow)
{
    struct Case {
        const char* listen;
        std::vector<std::string> allow;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             {"0.0.0.0:0", {}, "SCPI has no authentication"},
             {"127.0.0.1:0", {"192.168.1.0/33"}, "no prefix length"},
             {"127.0.0.1:0", {"lab/24"}, "is no IP address"},
             {"127.0.0.1", {}, "give the address and the port"},
             {"127.0.0.1:70000", {}, "is no port"},
         }) {
        Server::Config config;
        config.listen = c.listen;
        config.allow = c.allow;
        try {
            Server::NetworkServer server(config, {});
            ADD_FAILURE() << c.listen << " was taken";
        } catch (const Server::ConfigError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}

TEST(Server, EndingFinishesTheWordOnTheWiresAndSendsNoMore)
{
    auto link = std::make_shared<HeldLink>();
    RunningServer server({}, boardLinkOver(link));
    Client client(server.port());
    client.send("INIT\n");
    link->waitUntilReached();
    std::thread ending([&server] { server.stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    link->open();
    ending.join();
    EXPECT_EQ(link->words().size(), 1U) << "the first word whole, the other two never begun";
}

} // namespace

namespace {

// demoboard-cli serve refuses what it can't serve before it listens, with its exit status.
TEST(Server, TheCommandLineRefusesWhatItCantServe)
{
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* message;
    };
    for (const Case& c : std::vector<Case>{
             {{"serve", "--link", "virtual"}, 2, "no chip is chosen"},
             {{"serve", "--board", "lab1"}, 2, "give the board's name, '=' and its settings file"},
             {{"serve", "--board", "lab1=/nonexistent/lab1.toml"}, 1, "/nonexistent/lab1.toml"},
             {{"serve", "--board", "lab,1=/nonexistent/lab1.toml"},
              2,
              "give one without ',', ';', quotes or control characters"},
             {{"serve", "--board", "lab\n1=/nonexistent/lab1.toml"},
              2,
              "give one without ',', ';', quotes or control characters"},
             {{"serve", "--chip", "adf4113", "--listen", "0.0.0.0:0"},
              2,
              "SCPI has no authentication"},
             {{"serve", "--chip", "adf4113", "--listen", "localhost:5025"}, 2, "is no IP address"},
             {{"serve", "--chip", "adf4113", "--output", "fast"}, 3, "--output"},
         }) {
        std::ostringstream out, err;
        const int status = Cli::run(c.arguments, out, err);
        EXPECT_EQ(status, c.status) << c.arguments.back() << ": " << err.str();
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_TRUE(out.str().empty()) << "nothing served: " << out.str();
    }
}

} // namespace
