// The version reader (dialogs/versioninfo) on files of any content: it never reads outside what
// it has read (AddressSanitizer watches), what it finds is a record with the signature, and a
// file that ends with a whole record always gives one, wherever the 64 KiB chunks of the
// reading fall.

#include "dialogs/versioninfo.h"
#include "dialogs/versionrecord.h"
#include "fuzz/check.h"

#include <fstream>
#include <memory>
#include <stdexcept>

namespace {

namespace rec = versioninfo::record;

// The file the reader reads.
const std::string& recordPath()
{
    static const fuzz::ScratchFile file("version_record.bin");
    return file.path();
}

void writeFile(const std::string& bytes)
{
    std::ofstream out(recordPath(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    fuzz::check(static_cast<bool>(out.flush()), "the input file is written", recordPath());
}

using Block =
    std::unique_ptr<versioninfo::VersionInfoBlock, void (*)(versioninfo::VersionInfoBlock*)>;

Block readBlock()
{
    return {versioninfo::getVersionInfoBlock(recordPath()), &versioninfo::freeVersionInfoBlock};
}

// A block found carries the signature and the structure version; the version text reads it.
void checkFound(const Block& block)
{
    const versioninfo::FixedFileInfo& info = versioninfo::getFixedFileInfo(block.get());
    fuzz::check(info.dwSignature == rec::signature && info.dwStrucVersion == rec::structureVersion,
                "a record found has the signature and the structure version");
    const std::string text = versioninfo::fileVersionText(recordPath());
    fuzz::check(text.find_first_not_of("0123456789.") == std::string::npos,
                "the version text is four numbers", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The input alone: a record or none, and never a read outside the file.
    writeFile(bytes);
    if (const Block block = readBlock())
        checkFound(block);
    else
        try {
            versioninfo::fileVersionText(recordPath());
            fuzz::check(false, "a file without a record has no version text");
        } catch (const std::runtime_error& error) {
            fuzz::check(std::string(error.what()) == "Fixed file info not available",
                        "a file without a record says so", error.what());
        }

    // The input repeated up to near the end of the first or the second 64 KiB chunk (its first
    // bytes choose where), then a whole record, which the reading must find across the chunk
    // border: a record is always found.
    fuzz::Input input(data, size);
    const std::size_t chunk = std::size_t{64} * 1024;
    const std::size_t padding = chunk * (1 + (input.byte() & 1u)) + input.byte() - 128;
    std::string file;
    while (!bytes.empty() && file.size() < padding)
        file += bytes;
    file.resize(padding);
    const auto record = rec::encode(rec::mostSignificant(1, 2), rec::leastSignificant(3, 4));
    file.append(record.begin(), record.end());
    writeFile(file);
    const Block block = readBlock();
    fuzz::check(block != nullptr, "a file ending with a whole record gives a record");
    checkFound(block);
    return 0;
}
