#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Reads the version record that the build embeds in the program file: a VS_VERSIONINFO block
// holding the fixed-file-info structure (signature 0xFEEF04BD); its layout is in
// versionrecord.h. The file is searched for the block, so any file that carries one (an
// executable of ours, a Windows resource dump) can be read.
namespace versioninfo {

struct FixedFileInfo {
    std::uint32_t dwSignature;
    std::uint32_t dwStrucVersion;
    std::uint32_t dwFileVersionMS;
    std::uint32_t dwFileVersionLS;
    std::uint32_t dwProductVersionMS;
    std::uint32_t dwProductVersionLS;
    std::uint32_t dwFileFlagsMask;
    std::uint32_t dwFileFlags;
    std::uint32_t dwFileOS;
    std::uint32_t dwFileType;
    std::uint32_t dwFileSubtype;
    std::uint32_t dwFileDateMS;
    std::uint32_t dwFileDateLS;
};

struct VersionInfoBlock;

// The file's version record, or nullptr when it has none or can't be read. The caller
// owns the block and frees it with freeVersionInfoBlock.
VersionInfoBlock* getVersionInfoBlock(const std::string& fileName);
// Frees a block; does nothing for nullptr.
void freeVersionInfoBlock(VersionInfoBlock* block);
// The fixed file information inside the block, valid as long as the block. Raises
// std::runtime_error("Fixed file info not available") when there is none.
const FixedFileInfo& getFixedFileInfo(const VersionInfoBlock* block);

// The file version of the file as "%d.%d.%d.%d": the high and low halves of dwFileVersionMS,
// then of dwFileVersionLS, each an unsigned 16-bit number. Raises the error of
// getFixedFileInfo when the file has no record; the block is freed on every path.
std::string fileVersionText(const std::string& fileName);

// The version the build writes into the program's version record, as fileVersionText reads
// it back: what --version prints, with no need to read the program file.
std::string_view programVersion();

} // namespace versioninfo
