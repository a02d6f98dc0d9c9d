/*
 * Replays the writes of a recording in order through one wire decoder and collects each word a
 * write completes; reads and pauses are passed over.
 */
#include "support/DecodeWords.h"

#include "board/WireDecoder.h"

#include <optional>
#include <utility>

std::vector<std::string> decodeWords(const std::vector<PortEvent>& events, std::int32_t baseAddress)
{
    WireDecoder decoder(baseAddress);
    std::vector<std::string> words;
    for (const PortEvent& event : events) {
        if (event.kind != PortEvent::Kind::Write)
            continue;
        if (std::optional<std::string> word = decoder.write(event.address, event.value))
            words.push_back(std::move(*word));
    }
    return words;
}
