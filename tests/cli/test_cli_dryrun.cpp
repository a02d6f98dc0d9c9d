// send --dry-run: the words a send would send, on the link it would use, with no link built, no
// device opened and no capture made, on each kind of link; a --save beside it is written.

#include "cli/clifixture.h"

#include "support/CaseName.h"
#include "support/fakelinks.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct DryCase {
    const char* name;
    std::vector<std::string> link;
    std::string linkText;
    nlohmann::json port;
};

class DryRun : public testing::TestWithParam<DryCase> {};

TEST_P(DryRun, SaysWhatWouldBeSentAndTouchesNoLink)
{
    const DryCase& c = GetParam();
    CliFixture cli;
    cli.gpio->addChip("pinctrl-bcm2711", 58);
    cli.ftdi->addDevice({0x0403, 0x6001}, "A50285BI");
    const fs::path capture =
        fs::temp_directory_path() / ("demoboard-dryrun-" + std::to_string(::getpid()) + ".vcd");
    fs::remove(capture);
    const fs::path saved =
        fs::temp_directory_path() / ("demoboard-dryrun-" + std::to_string(::getpid()) + ".toml");
    fs::remove(saved);

    std::vector<std::string> arguments = {
        "send",      "--chip", "adf4113",   "--output",       "4000",   "--channel",   "200",
        "--dry-run", "--json", "--capture", capture.string(), "--save", saved.string()};
    arguments.insert(arguments.end(), c.link.begin(), c.link.end());
    const CliRun run = cli.run(arguments);
    ASSERT_EQ(run.status, Cli::exitDone) << run.err;
    EXPECT_EQ(run.err, "");
    const nlohmann::json result = nlohmann::json::parse(run.out);
    EXPECT_EQ(result["dry_run"], true);
    EXPECT_EQ(result["link"], c.linkText);
    EXPECT_EQ(result["port"], c.port);
    EXPECT_EQ(result["capture"], capture.string());
    std::vector<std::string> hex;
    for (const nlohmann::json& word : result["words"])
        hex.push_back(word["hex"]);
    EXPECT_EQ(hex, (std::vector<std::string>{"5FF893", "0000C8", "24E201"}));

    // Nothing was built, opened or written.
    EXPECT_FALSE(cli.systemLinkMade);
    EXPECT_EQ(cli.port.writesSeen(), 0U);
    EXPECT_EQ(cli.gpio->chips.front().opens, 0);
    EXPECT_EQ(cli.ftdi->devices.front().opens, 0);
    EXPECT_FALSE(fs::exists(capture));
    EXPECT_FALSE(result.contains("board"));

    // --save is a request of its own: the settings file is written, and gives the same words.
    const CliRun again = cli.run({"send", "--settings", saved.string(), "--dry-run", "--json"});
    fs::remove(saved);
    ASSERT_EQ(again.status, Cli::exitDone) << again.err;
    const nlohmann::json reread = nlohmann::json::parse(again.out);
    EXPECT_EQ(reread["link"], c.linkText);
    EXPECT_EQ(reread["words"], result["words"]);
}

INSTANTIATE_TEST_SUITE_P(
    Links, DryRun,
    testing::Values(DryCase{"ParallelPort", {"--port", "LPT2"}, "parport", "0x278"},
                    DryCase{"VirtualBoard", {"--virtual"}, "virtual", "0x378"},
                    DryCase{"Gpio",
                            {"--link", "gpio:gpiochip0:strobe=17,d0=27,d5=22"},
                            "gpio:gpiochip0:strobe=17,d0=27,d5=22",
                            nullptr},
                    DryCase{"Ftdi",
                            {"--link", "ftdi:0403:6001:strobe=0,d0=1,d5=2"},
                            "ftdi:0403:6001:strobe=0,d0=1,d5=2",
                            nullptr}),
    caseName);

// As text: the words as a send prints them, after what would carry them; the N word alone with
// --n-only, a register file's words with --from.
TEST(DryRunText, ListsTheWordsASendWouldSend)
{
    CliFixture cli;
    CliRun run = cli.run({"send", "--chip", "adf4113", "--output", "4000", "--channel", "200",
                          "--n-only", "--dry-run", "--pause-ms", "0"});
    ASSERT_EQ(run.status, Cli::exitDone) << run.err;
    EXPECT_EQ(run.out, "Dry run, nothing sent: 1 word would go to the parallel port at 0x378 "
                       "(--link parport), with pauses of 0 ms, in about 0.00 s:\n"
                       "N counter latch         24E201    001001001110001000000001\n");
    EXPECT_FALSE(cli.systemLinkMade);

    // What the dry run lists is what the send then sends.
    const CliRun sent = cli.run({"send", "--chip", "adf4113", "--output", "4000", "--channel",
                                 "200", "--n-only", "--pause-ms", "0"});
    ASSERT_EQ(sent.status, Cli::exitDone) << sent.err;
    EXPECT_NE(sent.out.find("N counter latch         24E201    001001001110001000000001\n"),
              std::string::npos)
        << sent.out;
    EXPECT_TRUE(cli.systemLinkMade);
}

} // namespace
