#include "dialogs/versioninfo.h"

#include "dialogs/versionrecord.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

namespace versioninfo {

struct VersionInfoBlock {
    std::vector<unsigned char> bytes; // the whole block as it stands in the file
    FixedFileInfo fixed;              // its value, decoded
};

namespace {

namespace rec = record;

std::uint16_t get16(const unsigned char* at)
{
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

std::uint32_t get32(const unsigned char* at)
{
    return std::uint32_t{get16(at)} | std::uint32_t{get16(at + 2)} << 16;
}

// Whether a whole block header starts here. The key alone is not enough: this reader's own
// code and constants, and any other data in the file, may hold the same characters.
bool isRecordHeader(const unsigned char* at)
{
    if (get16(at + rec::lengthOffset) < rec::size ||
        get16(at + rec::valueLengthOffset) != rec::fixedFileInfoSize ||
        get16(at + rec::typeOffset) != 0)
        return false;
    for (std::size_t i = 0; i < rec::keyUnits; ++i)
        if (get16(at + rec::keyOffset + 2 * i) != static_cast<unsigned char>(rec::key[i]))
            return false;
    return get16(at + rec::padding1Offset) == 0 && get32(at + rec::valueOffset) == rec::signature &&
           get32(at + rec::valueOffset + 4) == rec::structureVersion;
}

VersionInfoBlock* makeBlock(std::vector<unsigned char> bytes)
{
    auto block = std::make_unique<VersionInfoBlock>();
    const unsigned char* value = bytes.data() + rec::valueOffset;
    std::uint32_t fields[13];
    for (std::size_t i = 0; i < 13; ++i)
        fields[i] = get32(value + 4 * i);
    FixedFileInfo& f = block->fixed;
    f.dwSignature = fields[0];
    f.dwStrucVersion = fields[1];
    f.dwFileVersionMS = fields[2];
    f.dwFileVersionLS = fields[3];
    f.dwProductVersionMS = fields[4];
    f.dwProductVersionLS = fields[5];
    f.dwFileFlagsMask = fields[6];
    f.dwFileFlags = fields[7];
    f.dwFileOS = fields[8];
    f.dwFileType = fields[9];
    f.dwFileSubtype = fields[10];
    f.dwFileDateMS = fields[11];
    f.dwFileDateLS = fields[12];
    block->bytes = std::move(bytes);
    return block.release();
}

// Reads count bytes at offset; empty when the file is shorter.
std::vector<unsigned char> readAt(std::ifstream& in, std::streamoff offset, std::size_t count)
{
    std::vector<unsigned char> bytes(count);
    in.clear();
    in.seekg(offset);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
    if (static_cast<std::size_t>(in.gcount()) != count)
        bytes.clear();
    return bytes;
}

constexpr std::size_t chunkSize = std::size_t{64} * 1024;

} // namespace

VersionInfoBlock* getVersionInfoBlock(const std::string& fileName)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return nullptr;

    // The file is read in chunks; the last rec::size - 1 bytes of each window stay for the
    // next, so that a header across a chunk border is seen whole exactly once.
    std::vector<unsigned char> window;
    std::streamoff windowStart = 0; // file offset of window[0]
    std::streamoff readPos = 0;     // file offset of the next chunk
    for (;;) {
        const std::size_t kept = window.size();
        window.resize(kept + chunkSize);
        in.clear();
        in.seekg(readPos);
        in.read(reinterpret_cast<char*>(window.data() + kept), chunkSize);
        const auto got = static_cast<std::size_t>(in.gcount());
        window.resize(kept + got);
        readPos += static_cast<std::streamoff>(got);

        for (std::size_t h = 0; h + rec::size <= window.size(); ++h) {
            const unsigned char* at = window.data() + h;
            if (at[rec::keyOffset] != static_cast<unsigned char>(rec::key[0]) ||
                !isRecordHeader(at))
                continue;
            const std::size_t length = get16(at + rec::lengthOffset);
            std::vector<unsigned char> bytes;
            if (h + length <= window.size())
                bytes.assign(at, at + length);
            else
                bytes = readAt(in, windowStart + static_cast<std::streamoff>(h), length);
            if (!bytes.empty())
                return makeBlock(std::move(bytes));
            // A header whose block runs past the end of the file: not a record, go on.
        }

        if (got < chunkSize)
            return nullptr;
        const std::size_t keep = std::min(window.size(), rec::size - 1);
        windowStart += static_cast<std::streamoff>(window.size() - keep);
        window.erase(window.begin(), window.end() - static_cast<std::ptrdiff_t>(keep));
    }
}

void freeVersionInfoBlock(VersionInfoBlock* block)
{
    delete block;
}

const FixedFileInfo& getFixedFileInfo(const VersionInfoBlock* block)
{
    if (!block)
        throw std::runtime_error("Fixed file info not available");
    return block->fixed;
}

std::string fileVersionText(const std::string& fileName)
{
    const std::unique_ptr<VersionInfoBlock, void (*)(VersionInfoBlock*)> block(
        getVersionInfoBlock(fileName), &freeVersionInfoBlock);
    const FixedFileInfo& info = getFixedFileInfo(block.get());
    auto part = [](std::uint32_t half) { return std::to_string(half & 0xFFFF); };
    return part(info.dwFileVersionMS >> 16) + '.' + part(info.dwFileVersionMS) + '.' +
           part(info.dwFileVersionLS >> 16) + '.' + part(info.dwFileVersionLS);
}

} // namespace versioninfo
