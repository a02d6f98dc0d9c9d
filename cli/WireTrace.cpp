#include "cli/WireTrace.h"

#include "convert/PortIO.h"

#include <cstdio>

class WireTrace::TracedWires final : public Wires {
public:
    TracedWires(const WireTrace& trace, Wires& inner) : trace_(trace), inner_(inner) {}

    bool readData() override
    {
        const bool high = inner_.readData();
        trace_.print(std::string("data wire read ") + (high ? "high" : "low"));
        return high;
    }
    void setClock(bool high) override
    {
        inner_.setClock(high);
        trace_.print(std::string("clock ") + (high ? "high" : "low"));
    }
    void setDataAndFraming(bool data, bool framing) override
    {
        inner_.setDataAndFraming(data, framing);
        trace_.print(std::string("data ") + (data ? "1" : "0") + ", framing " +
                     (framing ? "high" : "low"));
    }
    // The pauses show in the times of the lines around them.
    void pause(int milliseconds) override { inner_.pause(milliseconds); }
    void beginBatch() override { inner_.beginBatch(); }
    void endBatch() override { inner_.endBatch(); }

private:
    const WireTrace& trace_;
    Wires& inner_;
};

class WireTrace::TracedWordLink final : public WordLink {
public:
    TracedWordLink(const WireTrace& trace, WordLink& inner) : trace_(trace), inner_(inner) {}

    void sendWord(const std::string& bits) override
    {
        inner_.sendWord(bits);
        trace_.print("word of " + std::to_string(bits.size()) +
                     " bits sent whole: " + PortIO::binToHex(bits));
    }

private:
    const WireTrace& trace_;
    WordLink& inner_;
};

WireTrace::WireTrace(BoardLink& inner, Seconds elapsed, Print print)
    : inner_(inner), elapsed_(std::move(elapsed)), print_(std::move(print))
{
}

WireTrace::~WireTrace() = default;

Wires* WireTrace::wiresAt(std::int32_t baseAddress)
{
    Wires* wires = inner_.wiresAt(baseAddress);
    if (!wires)
        return nullptr;
    std::unique_ptr<TracedWires>& traced = wires_[baseAddress];
    if (!traced)
        traced = std::make_unique<TracedWires>(*this, *wires);
    return traced.get();
}

WordLink* WireTrace::wordLink()
{
    WordLink* link = inner_.wordLink();
    if (!link)
        return nullptr;
    if (!wordLink_)
        wordLink_ = std::make_unique<TracedWordLink>(*this, *link);
    return wordLink_.get();
}

std::optional<bool> WireTrace::readMuxout(std::int32_t baseAddress)
{
    return inner_.readMuxout(baseAddress);
}

void WireTrace::print(const std::string& what) const
{
    char time[32];
    std::snprintf(time, sizeof time, "+%.4f s  ", elapsed_());
    print_(time + what);
}
