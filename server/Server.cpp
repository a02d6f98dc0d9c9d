/*
 * Serves the boards over TCP on one asio loop: State holds the loop, the acceptor and the
 * instrument, and a Session stands for one connection. Bytes go from read through take, which cuts
 * lines, to process, which gives the instrument one line at a time; the answer comes back in a
 * callback and leaves through write. State has no lock, since its handlers run in the thread that
 * called run() and stop() posts its work to the loop. Pending handlers own the sessions, while the
 * map only watches them.
 */
#include "server/Server.h"

#include "server/Scpi.h"

#include <asio.hpp>

#include <algorithm>
#include <array>
#include <csignal>
#include <deque>
#include <map>
#include <optional>

namespace Server {

namespace {

using asio::ip::tcp;

// What a client may have waiting for it to read before the server stops reading its lines.
constexpr std::size_t maxUnread = std::size_t{1024} * 1024;
// The lines read ahead while the client's line runs, before the server stops reading: enough
// to see the client close its connection while it waits for its board.
constexpr std::size_t maxReadAhead = 256;
// A bound beside the count of lines, since 256 lines of 64 KiB would take 16 MiB.
constexpr std::size_t maxReadAheadBytes = Scpi::maxLineLength;

struct Network {
    asio::ip::address address;
    unsigned prefix = 0;
};

// IPv4 addresses mapped into IPv6 compare as IPv4.
asio::ip::address plain(const asio::ip::address& address)
{
    if (address.is_v6() && address.to_v6().is_v4_mapped())
        return asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    return address;
}

bool inside(const asio::ip::address& given, const Network& network)
{
    const asio::ip::address address = plain(given);
    if (address.is_v4() != network.address.is_v4())
        return false;
    std::vector<unsigned char> a, n;
    if (address.is_v4()) {
        const auto x = address.to_v4().to_bytes();
        const auto y = network.address.to_v4().to_bytes();
        a.assign(x.begin(), x.end());
        n.assign(y.begin(), y.end());
    } else {
        const auto x = address.to_v6().to_bytes();
        const auto y = network.address.to_v6().to_bytes();
        a.assign(x.begin(), x.end());
        n.assign(y.begin(), y.end());
    }
    unsigned bits = network.prefix;
    for (std::size_t i = 0; i < a.size() && bits > 0; ++i) {
        const unsigned take = bits >= 8 ? 8 : bits;
        const auto mask = static_cast<unsigned char>(0xFF << (8 - take));
        if ((a[i] & mask) != (n[i] & mask))
            return false;
        bits -= take;
    }
    return true;
}

asio::ip::address addressOf(const std::string& text, const std::string& what)
{
    asio::error_code error;
    asio::ip::address address = asio::ip::make_address(text, error);
    if (error)
        throw ConfigError(what + ": '" + text +
                          "' is no IP address: give one such as 127.0.0.1, 192.168.1.20 or ::1");
    return address;
}

Network networkOf(const std::string& text)
{
    const std::string what = "--allow " + text;
    const std::size_t slash = text.find('/');
    Network network;
    network.address = plain(addressOf(text.substr(0, slash), what));
    const unsigned most = network.address.is_v4() ? 32 : 128;
    // Without a '/', the prefix covers all the bits, so just that one address is admitted.
    network.prefix = most;
    if (slash != std::string::npos) {
        const std::string prefix = text.substr(slash + 1);
        unsigned value = 0;
        // Three characters at most keep value from overflowing where it counts; for a longer text
        // good is already false and value no longer matters.
        bool good = !prefix.empty() && prefix.size() <= 3;
        for (const char c : prefix) {
            good = good && c >= '0' && c <= '9';
            value = value * 10 + static_cast<unsigned>(c - '0');
        }
        if (!good || value > most)
            throw ConfigError(what + ": '" + prefix + "' is no prefix length: give 0 to " +
                              std::to_string(most) + ", for example 192.168.1.0/24");
        network.prefix = value;
    }
    return network;
}

tcp::endpoint endpointOf(const std::string& text)
{
    const std::string what = "--listen " + text;
    // The last colon, since an IPv6 address has colons of its own: "[::1]:5025" gives the port
    // 5025 and the host "[::1]", whose brackets are then taken off.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        throw ConfigError(what + ": give the address and the port, for example 127.0.0.1:5025 "
                                 "or [::1]:5025");
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    const std::string portText = text.substr(colon + 1);
    unsigned long port = 0;
    bool good = !portText.empty() && portText.size() <= 5;
    for (const char c : portText) {
        good = good && c >= '0' && c <= '9';
        port = port * 10 + static_cast<unsigned long>(c - '0');
    }
    if (!good || port > 65535)
        throw ConfigError(what + ": '" + portText +
                          "' is no port: give 0 to 65535 (5025 is "
                          "SCPI's, 0 takes a free one)");
    return {addressOf(host, what), static_cast<unsigned short>(port)};
}

std::string endpointText(const tcp::endpoint& endpoint)
{
    const std::string address = endpoint.address().to_string();
    return (endpoint.address().is_v6() ? "[" + address + "]" : address) + ":" +
           std::to_string(endpoint.port());
}

} // namespace

// What the handlers share. Members are destroyed in reverse order, so io must stay first: the
// acceptor and the signals are built on it, and the instrument's posted work goes to it.
struct NetworkServer::State {
    asio::io_context io;
    tcp::acceptor acceptor{io};
    asio::signal_set signals{io};
    std::vector<Network> allowed;
    Config config;
    std::unique_ptr<Instrument> instrument;

    class Session;
    // Weak, because a session is kept alive by the handlers that wait on it; close() removes the
    // entry.
    std::map<Session*, std::weak_ptr<Session>> sessions;
    bool ending = false;

    void accept();
    void end();
};

// One client: its lines in, one at a time, and its answers out.
class NetworkServer::State::Session : public std::enable_shared_from_this<Session> {
public:
    // Takes the instrument's id, which close() gives back. Reading begins only in start(), because
    // shared_from_this doesn't work until make_shared has finished.
    Session(State& state, tcp::socket socket)
        : state_(state),
          socket_(std::move(socket)),
          idle_(state.io),
          id_(state.instrument->connect())
    {
    }

    void start()
    {
        armIdle();
        read();
    }

    // Does its work once, however often it is called. Closing the socket and cancelling the timer
    // end what is pending, and those handlers, which still hold the session, find closed_ set.
    void close()
    {
        if (closed_)
            return;
        closed_ = true;
        asio::error_code ignored;
        socket_.shutdown(tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
        idle_.cancel();
        state_.instrument->disconnect(id_);
        state_.sessions.erase(this);
    }

    // Whether the client may still send: one that closed its side no longer counts among the
    // clients served, while its last lines finish.
    bool talking() const { return !closed_ && !inputEnded_; }

private:
    struct Line {
        std::string text;
        bool tooLong = false;
    };

    void armIdle()
    {
        // A new expiry cancels the earlier wait, whose handler then gets an error and returns. The
        // time therefore counts from the last bytes received, and starts over if it runs out while
        // a line is at work.
        idle_.expires_after(state_.config.idleTimeout);
        idle_.async_wait([self = shared_from_this()](const asio::error_code& error) {
            if (error || self->closed_)
                return;
            // A client waiting for its board's send is not idle.
            if (self->busy_) {
                self->armIdle();
                return;
            }
            self->close();
        });
    }

    // Reads on while a line runs (a send, *OPC? behind a sweep), so that a client gone while
    // it waits is seen; up to a bound of lines read ahead.
    void read()
    {
        // One read at a time, and none is started beyond the bounds. Nothing polls for room, so
        // the end of a write or of a line has to call read() again.
        if (reading_ || closed_ || inputEnded_ || unread_ > maxUnread ||
            lines_.size() >= maxReadAhead || readAheadBytes_ >= maxReadAheadBytes)
            return;
        reading_ = true;
        socket_.async_read_some(
            asio::buffer(buffer_),
            [self = shared_from_this()](const asio::error_code& error, std::size_t length) {
                self->reading_ = false;
                if (self->closed_)
                    return;
                if (error == asio::error::eof) {
                    // The client closed its side: its lines already read are run and
                    // answered (a client may wait for them with its side closed), then the
                    // connection is closed. The close ends a last line without its '\n', as
                    // IEEE 488.2 ends a message at END.
                    self->inputEnded_ = true;
                    self->state_.instrument->releaseLocks(self->id_);
                    if (!self->partial_.empty() || self->overflow_) {
                        // Goes through take as a real end of line would, so that a last line that
                        // was too long is reported as well.
                        self->take("\n");
                        self->process();
                    }
                    self->finishIfDone();
                    return;
                }
                if (error) {
                    self->close();
                    return;
                }
                self->armIdle();
                self->take(std::string_view(self->buffer_.data(), length));
                self->process();
                self->read();
            });
    }

    // Cuts the bytes into lines; a line too long is dropped as it comes, never held whole.
    void take(std::string_view bytes)
    {
        for (const char c : bytes) {
            if (c == '\n') {
                if (!partial_.empty() && partial_.back() == '\r')
                    partial_.pop_back();
                readAheadBytes_ += partial_.size();
                lines_.push_back({std::move(partial_), overflow_});
                partial_.clear();
                overflow_ = false;
            } else if (overflow_) {
                continue;
            } else if (partial_.size() >= Scpi::maxLineLength) {
                // From here to the next '\n' the bytes are dropped and only this mark remains. The
                // text is cleared now, so the line enters lines_ empty and adds nothing to
                // readAheadBytes_.
                overflow_ = true;
                partial_.clear();
                partial_.shrink_to_fit();
            } else {
                partial_ += c;
            }
        }
    }

    // Runs lines until one has to wait. The instrument may answer inside execute() or later:
    // inside, busy_ is false again and this loop goes on; later, the loop has ended and the
    // callback takes it up again. inExecute_ tells the two apart, so that a row of immediate
    // answers doesn't nest process() in itself.
    void process()
    {
        while (!busy_ && !closed_ && !lines_.empty()) {
            Line line = std::move(lines_.front());
            lines_.pop_front();
            readAheadBytes_ -= line.text.size();
            if (line.tooLong) {
                state_.instrument->lineTooLong(id_);
                continue;
            }
            busy_ = true;
            inExecute_ = true;
            state_.instrument->execute(id_, line.text,
                                       [self = shared_from_this()](const std::string& response) {
                                           self->busy_ = false;
                                           if (!response.empty())
                                               self->write(response + "\n");
                                           if (!self->inExecute_) {
                                               self->process();
                                               self->read();
                                               self->finishIfDone();
                                           }
                                       });
            inExecute_ = false;
        }
    }

    // Closes the connection of a client that closed its side once its lines are run and
    // their answers written.
    void finishIfDone()
    {
        if (inputEnded_ && !busy_ && lines_.empty() && outbox_.empty())
            close();
    }

    // The size counts in unread_ until the text is written, which holds back read() for a client
    // that doesn't take its answers. Only the first text starts a write; the others wait for the
    // running one to reach them, as two async_write calls at once could mix their bytes.
    void write(std::string text)
    {
        if (closed_)
            return;
        unread_ += text.size();
        outbox_.push_back(std::move(text));
        if (outbox_.size() == 1)
            writeNext();
    }

    void writeNext()
    {
        // The buffer points into outbox_.front(), so that text must stay until the handler pops
        // it. Adding at the back of a deque leaves it in place.
        asio::async_write(socket_, asio::buffer(outbox_.front()),
                          [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                              if (error || self->closed_) {
                                  self->close();
                                  return;
                              }
                              self->unread_ -= self->outbox_.front().size();
                              self->outbox_.pop_front();
                              if (!self->outbox_.empty())
                                  self->writeNext();
                              self->read();
                              self->finishIfDone();
                          });
    }

    State& state_;
    tcp::socket socket_;
    asio::steady_timer idle_;
    Instrument::ClientId id_;
    std::array<char, 4096> buffer_{};
    std::string partial_;
    bool overflow_ = false;
    std::deque<Line> lines_;
    std::deque<std::string> outbox_;
    std::size_t unread_ = 0;
    std::size_t readAheadBytes_ = 0;
    bool reading_ = false;
    bool busy_ = false;
    bool inExecute_ = false;
    bool closed_ = false;
    bool inputEnded_ = false;
};

void NetworkServer::State::accept()
{
    acceptor.async_accept([this](const asio::error_code& error, tcp::socket socket) {
        if (error || ending)
            return;
        asio::error_code ignored;
        const tcp::endpoint peer = socket.remote_endpoint(ignored);
        const asio::ip::address address = plain(peer.address());
        const bool allowedPeer =
            address.is_loopback() ||
            std::any_of(allowed.begin(), allowed.end(),
                        [&address](const Network& n) { return inside(address, n); });
        // The sessions are gathered first, since close() below erases from the map.
        std::vector<std::shared_ptr<Session>> open, closing;
        for (const auto& [key, weak] : sessions)
            if (auto session = weak.lock())
                (session->talking() ? open : closing).push_back(session);
        if (allowedPeer && open.size() < config.maxClients) {
            // A client that closed its side waits only for its last answers: it makes room for
            // one that talks, so that at most --max-clients connections are ever held.
            for (std::size_t held = open.size() + closing.size();
                 held >= config.maxClients && !closing.empty(); --held) {
                // With 16 allowed, 14 talking and 3 finishing, held goes 17, 16, 15: two are
                // closed, and the new client makes 16.
                closing.back()->close();
                closing.pop_back();
            }
        }
        if (!allowedPeer || open.size() >= config.maxClients) {
            // Refused at once: no word of the language reaches it.
            socket.close(ignored);
        } else {
            auto session = std::make_shared<Session>(*this, std::move(socket));
            sessions.emplace(session.get(), session);
            session->start();
        }
        accept();
    });
}

// The order matters. ending comes first, so that an accept already completed is ignored; the
// sessions are copied out, since close() erases from the map; the loop is stopped last, after
// which queued handlers no longer run.
void NetworkServer::State::end()
{
    if (ending)
        return;
    ending = true;
    asio::error_code ignored;
    acceptor.close(ignored);
    signals.cancel(ignored);
    std::vector<std::shared_ptr<Session>> open;
    for (const auto& [key, weak] : sessions)
        if (auto session = weak.lock())
            open.push_back(session);
    for (const auto& session : open)
        session->close();
    // The words in flight are finished; nothing queued after them is sent.
    instrument->shutdown();
    io.stop();
}

// Checks the options before a socket is opened, and hands over the boards only once the port is
// bound. A message about an option starts with "--" and one about the system's refusal doesn't, a
// difference Serve::run depends on.
NetworkServer::NetworkServer(const Config& config, std::vector<BoardSetup> boards)
    : state_(std::make_unique<State>())
{
    State& s = *state_;
    s.config = config;
    if (s.config.maxClients == 0)
        throw ConfigError("--max-clients 0: give 1 or more");
    for (const std::string& text : config.allow)
        s.allowed.push_back(networkOf(text));
    const tcp::endpoint endpoint = endpointOf(config.listen);
    if (!endpoint.address().is_loopback() && s.allowed.empty())
        throw ConfigError("--listen " + config.listen +
                          ": SCPI has no authentication, so listening beyond this computer "
                          "needs --allow ADDRESS/PREFIX for the networks to serve (for example "
                          "--allow 192.168.1.0/24)");
    asio::error_code error;
    s.acceptor.open(endpoint.protocol(), error);
    // On Linux this lets a restarted server take its port again while old connections linger. It
    // has to be set before bind.
    if (!error)
        s.acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    if (!error)
        s.acceptor.bind(endpoint, error);
    if (!error)
        s.acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error)
        throw ConfigError("Can't listen on " + endpointText(endpoint) + ": " + error.message() +
                          (error == asio::error::address_in_use
                               ? ". Another program serves that port: choose another with "
                                 "--listen."
                               : "."));
    // The instrument gets a function that puts work on the loop, so that the work runs among the
    // other handlers. s stays valid in it because State lives on the heap and owns the instrument.
    s.instrument = std::make_unique<Instrument>(
        std::move(boards), [&s](std::function<void()> f) { asio::post(s.io, std::move(f)); });
}

NetworkServer::~NetworkServer()
{
    if (state_->instrument)
        state_->instrument->shutdown();
}

// Asks the socket and not the config, so port 0 is answered with the port the system chose.
std::string NetworkServer::listening() const
{
    asio::error_code ignored;
    return endpointText(state_->acceptor.local_endpoint(ignored));
}

unsigned short NetworkServer::port() const
{
    asio::error_code ignored;
    return state_->acceptor.local_endpoint(ignored).port();
}

void NetworkServer::run()
{
    State& s = *state_;
    if (s.config.handleSignals) {
        s.signals.add(SIGINT);
        s.signals.add(SIGTERM);
        s.signals.async_wait([&s](const asio::error_code& error, int) {
            if (!error)
                s.end();
        });
    }
    // An accept must be pending before io.run(), which returns as soon as the loop has no work.
    s.accept();
    s.io.run();
}

// Posted, so that end() runs between handlers and not beside one, even when another thread calls.
// The server must live until it has run.
void NetworkServer::stop()
{
    asio::post(state_->io, [this] { state_->end(); });
}

} // namespace Server
