/*
 * Builds version records byte by byte, places them in files among filler, and checks that the
 * reader finds the right one, turns down broken ones and forms the version text. Record, junk,
 * keyOnly and operator+ compose the content of a file; VersionFileTest writes it to disk, since
 * the reader takes a path; three parameterized suites run over tables of cases. The last two tests
 * compare the version of the built program with that of the project. A block that the reader
 * returns is read first and freed afterwards.
 */
#include "dialogs/versioninfo.h"

#include "support/CaseName.h"
#include "tests/dialogs/projectversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace versioninfo;

namespace {

using Bytes = std::vector<unsigned char>;

// Low byte first, whatever the byte order of the machine that runs the test.
void put16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<unsigned char>(v & 0xFF));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

// Low half first, so 0xFEEF04BD is written as BD 04 EF FE.
void put32(Bytes& b, std::uint32_t v)
{
    put16(b, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(b, static_cast<std::uint16_t>(v >> 16));
}

// A VS_VERSIONINFO block as Windows documents it, written field by field: wLength,
// wValueLength, wType, the key L"VS_VERSION_INFO", padding to 32 bits, VS_FIXEDFILEINFO,
// then `childBytes` bytes of children counted in wLength.
struct Record {
    // The eight halves of the four version words all differ, so swapped halves or a mix-up of file
    // and product version show in the checks.
    std::uint32_t fileMS = 0x00010002;
    std::uint32_t fileLS = 0x00030004;
    std::uint32_t productMS = 0x00090008;
    std::uint32_t productLS = 0x00070006;
    // Thirteen 32-bit fields. bytes() writes all 52 bytes even when another value is set here, so
    // noValue() differs from a good record in this field alone, apart from its version.
    std::uint16_t valueLength = 52;
    std::uint32_t signature = 0xFEEF04BD;
    std::uint16_t childBytes = 0;
    // As 0 stands for "work it out", a record with a wLength of 0 can't be made.
    std::uint16_t length = 0; // wLength when not 0; else the length of what is written

    Bytes bytes() const
    {
        Bytes b;
        // 6 bytes for the three words, 30 for the key's 15 characters, 2 for its terminator, 2 of
        // padding and 52 of fixed info make 92. More than 65443 child bytes would overflow the 16
        // bits.
        put16(b, length ? length : static_cast<std::uint16_t>(92 + childBytes));
        put16(b, valueLength);
        put16(b, 0);
        for (char c : std::string("VS_VERSION_INFO"))
            put16(b, static_cast<unsigned char>(c));
        put16(b, 0); // key terminator
        // The three words, key and terminator end at byte 38; these two bytes bring the fixed info
        // to 40, a multiple of 4.
        put16(b, 0); // padding
        put32(b, signature);
        put32(b, 0x00010000); // dwStrucVersion
        put32(b, fileMS);
        put32(b, fileLS);
        put32(b, productMS);
        put32(b, productLS);
        put32(b, 0x3F); // dwFileFlagsMask
        for (int i = 0; i < 6; ++i)
            put32(b, 0); // flags, OS, type, subtype, date
        // Filler instead of real child blocks; what matters to these tests is the length.
        b.insert(b.end(), childBytes, 0xCC);
        return b;
    }
};

// The same bytes on every run. Bytes two apart always differ by 74 modulo 256, so the filler can't
// hold the key, in which every second byte is zero.
Bytes junk(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(i * 37 + 11);
    return b;
}

// Takes the left side by value and appends to it, so a chain of + leaves its operands as they
// were.
Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Writes the test's files into a folder of its own and removes them afterwards.
class VersionFileTest : public ::testing::Test {
protected:
    // The fixture is built while its test is current, so the name is available here. In a
    // parameterized test the name contains a slash, which makes nested folders; hence
    // create_directories in SetUp.
    std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) /
        ("versioninfo_" +
         std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));

    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::string write(const Bytes& content)
    {
        const auto path = dir / "program";
        // The stream is a temporary that closes at the end of this statement, so the whole content
        // is on disk before the path is returned. Empty content leaves an empty file.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()),
                   static_cast<std::streamsize>(content.size()));
        return path.string();
    }
};

// --- Where the record lies in the file --------------------------------------------------

struct FoundCase {
    const char* name;
    Bytes file;
    // GoogleTest calls this to print the parameter; the name stands in for file bytes that can run
    // to a megabyte.
    friend void PrintTo(const FoundCase& c, std::ostream* os) { *os << c.name; }
};

class RecordFound : public VersionFileTest, public ::testing::WithParamInterface<FoundCase> {};

TEST_P(RecordFound, GivesItsFixedFileInfo)
{
    VersionInfoBlock* block = getVersionInfoBlock(write(GetParam().file));
    ASSERT_NE(block, nullptr);
    // A reference obtained from the block, so all the checks come before the block is freed.
    const FixedFileInfo& info = getFixedFileInfo(block);
    EXPECT_EQ(info.dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(info.dwStrucVersion, 0x00010000u);
    EXPECT_EQ(info.dwFileVersionMS, 0x00010002u);
    EXPECT_EQ(info.dwFileVersionLS, 0x00030004u);
    EXPECT_EQ(info.dwProductVersionMS, 0x00090008u);
    EXPECT_EQ(info.dwProductVersionLS, 0x00070006u);
    EXPECT_EQ(info.dwFileFlagsMask, 0x3Fu);
    freeVersionInfoBlock(block);
}

// One off in the lowest byte of the signature. The file version 99.99 marks it as a decoy: if the
// reader took it for the good record behind it, the version checks would fail.
Record badSignature()
{
    Record r;
    r.signature = 0xFEEF04BC;
    r.fileMS = 0x00630063;
    return r;
}

Record noValue()
{
    Record r;
    r.valueLength = 0;
    r.fileMS = 0x00630063;
    return r;
}

// The key and its terminator without the three words in front. At the very start of a file there
// is no room for those words before it.
const Bytes keyOnly = [] {
    Bytes b;
    for (char c : std::string("VS_VERSION_INFO"))
        put16(b, static_cast<unsigned char>(c));
    put16(b, 0);
    return b;
}();

// The offsets put a read boundary at chosen places in the record. With 41 bytes before it, the
// boundary falls after the first byte of the signature; with 17, in the middle of the key's sixth
// character.
INSTANTIATE_TEST_SUITE_P(
    VersionInfo, RecordFound,
    ::testing::Values(
        FoundCase{"alone_in_the_file", Record{}.bytes()},
        FoundCase{"after_data_at_an_odd_offset", junk(1001) + Record{}.bytes() + junk(300)},
        FoundCase{"across_the_64KiB_read_boundary", junk(65536 - 41) + Record{}.bytes() + junk(10)},
        FoundCase{"across_the_1MiB_read_boundary", junk((1 << 20) - 17) + Record{}.bytes()},
        FoundCase{"with_children_after_its_value", junk(8) + Record{.childBytes = 200}.bytes()},
        // The header lies whole in the third read, its children run into the fourth: the
        // block is read again from its place in the file.
        FoundCase{"with_children_across_a_later_read_boundary",
                  junk(3 * 65536 - 100) + Record{.childBytes = 200}.bytes() + junk(10)},
        FoundCase{"after_the_key_alone", keyOnly + junk(50) + Record{}.bytes()},
        FoundCase{"after_a_header_with_a_wrong_signature",
                  badSignature().bytes() + Record{}.bytes()},
        FoundCase{"after_a_header_without_fixed_file_info", noValue().bytes() + Record{}.bytes()}),
    caseName);

// --- Files without a record --------------------------------------------------------------

struct MissingCase {
    const char* name;
    Bytes file;
    friend void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }
};

class RecordMissing : public VersionFileTest, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(RecordMissing, GivesNoBlockAndTheVersionTextFails)
{
    const std::string file = write(GetParam().file);
    EXPECT_EQ(getVersionInfoBlock(file), nullptr);
    try {
        fileVersionText(file);
        // Reached only when fileVersionText returns without throwing.
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Fixed file info not available");
    }
}

// Counts `keep` from the start of the record, after 20 bytes of filler. Keeping 80 of 92 bytes
// leaves the signature but only 40 of the 52 bytes of fixed info.
Bytes truncated(std::size_t keep)
{
    Bytes b = junk(20) + Record{}.bytes();
    b.resize(20 + keep);
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    VersionInfo, RecordMissing,
    ::testing::Values(MissingCase{"empty_file", {}}, MissingCase{"data_only", junk(200000)},
                      MissingCase{"the_key_alone", junk(10) + keyOnly + junk(100)},
                      MissingCase{"a_header_with_a_wrong_signature", badSignature().bytes()},
                      MissingCase{"a_header_without_fixed_file_info", noValue().bytes() + junk(60)},
                      MissingCase{"file_ending_inside_the_fixed_file_info", truncated(80)},
                      MissingCase{"a_header_shorter_than_its_fixed_file_info",
                                  Record{.length = 40}.bytes() + junk(100)},
                      MissingCase{"children_running_past_the_end_of_the_file",
                                  [] {
                                      Bytes b = Record{.childBytes = 100}.bytes();
                                      // wLength says 192 but the file ends at 150: the fixed info
                                      // is complete, and only the children are cut.
                                      b.resize(150);
                                      return b;
                                  }()}),
    caseName);

TEST(VersionInfo, FileThatDoesNotExistGivesNoBlock)
{
    EXPECT_EQ(getVersionInfoBlock("/nonexistent/folder/program"), nullptr);
}

TEST(VersionInfo, NoBlockHasNoFixedFileInfo)
{
    // Freeing a null block has to be harmless, so callers needn't test for it first.
    freeVersionInfoBlock(nullptr);
    EXPECT_THROW(getFixedFileInfo(nullptr), std::runtime_error);
}

// The reader's own program holds the key and the signature among its code and constants,
// but no record: none of them may pass for one.
TEST(VersionInfo, ProgramWithoutARecordGivesNoBlock)
{
    EXPECT_EQ(getVersionInfoBlock("/proc/self/exe"), nullptr);
}

// --- The version text --------------------------------------------------------------------

struct TextCase {
    // The high half of fileMS is the first part and its low half the second; fileLS gives the
    // third and fourth. So 0x00010015 in fileLS ends the text with 1.21, as 0x15 is 21.
    const char* name;
    std::uint32_t fileMS;
    std::uint32_t fileLS;
    const char* text;
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class VersionText : public VersionFileTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(VersionText, IsTheFileVersionInFourParts)
{
    Record r;
    r.fileMS = GetParam().fileMS;
    r.fileLS = GetParam().fileLS;
    EXPECT_EQ(fileVersionText(write(junk(64) + r.bytes())), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    VersionInfo, VersionText,
    ::testing::Values(
        TextCase{"build_and_revision_from_the_least_significant_half", 0, 0x00010015, "0.0.1.21"},
        TextCase{"parts_in_order_major_minor_build_revision", 0x00010002, 0x00030004, "1.2.3.4"},
        TextCase{"parts_of_65535_are_unsigned", 0xFFFFFFFF, 0xFFFF0000, "65535.65535.65535.0"},
        TextCase{"no_leading_zeros", 0x000A0000, 0x00000100, "10.0.0.256"}),
    caseName);

// The program file carries the record the build made from the project version.
TEST(VersionInfo, ProgramFileShowsTheProjectVersion)
{
#ifdef DEMOBOARD_PROGRAM_FILE
    EXPECT_EQ(fileVersionText(DEMOBOARD_PROGRAM_FILE), projectFileVersion());
#else
    // Reports the test as skipped, so that a build without the program doesn't count it as passed.
    GTEST_SKIP() << "the program is not part of this build";
#endif
}

// --version prints the version the about box reads from the program file.
TEST(VersionInfo, ProgramVersionIsTheRecordsVersion)
{
    // Needs no program file, so this half of the comparison runs in every build.
    EXPECT_EQ(std::string(programVersion()), projectFileVersion());
#ifdef DEMOBOARD_PROGRAM_FILE
    EXPECT_EQ(std::string(programVersion()), fileVersionText(DEMOBOARD_PROGRAM_FILE));
#endif
}

} // namespace
