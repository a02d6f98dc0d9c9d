#pragma once

#include "board/Wires.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

// demoboard-cli's -vv: a board link that prints each change of the wires (each write of a port
// register, each level of a GPIO line or FTDI pin), each read of the data wire and each word a
// link sends whole, with the time since the run began, and passes every call on to the link it
// wraps. MUXOUT reads pass on unprinted: a wait for lock reads it as fast as the link answers.
class WireTrace final : public BoardLink {
public:
    using Seconds = std::function<double()>;
    using Print = std::function<void(const std::string& line)>;

    WireTrace(BoardLink& inner, Seconds elapsed, Print print);
    ~WireTrace() override;
    WireTrace(const WireTrace&) = delete;
    WireTrace& operator=(const WireTrace&) = delete;

    Wires* wiresAt(std::int32_t baseAddress) override;
    WordLink* wordLink() override;
    std::optional<bool> readMuxout(std::int32_t baseAddress) override;

    // "+0.0123 s  what": a line of the trace.
    void print(const std::string& what) const;

private:
    class TracedWires;
    class TracedWordLink;

    BoardLink& inner_;
    Seconds elapsed_;
    Print print_;
    std::map<std::int32_t, std::unique_ptr<TracedWires>> wires_;
    std::unique_ptr<TracedWordLink> wordLink_;
};
