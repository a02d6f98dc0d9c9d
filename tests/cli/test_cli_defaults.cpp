// The settings under demoboard-cli's options: the default settings file in XDG_CONFIG_HOME (or
// ~/.config), under --settings and the options, and DEMOBOARD_LINK for the link, under --link
// and over the files' link. Each test sets the environment for its lifetime and puts it back.

#include "cli/clifixture.h"

#include "cli/DefaultSettings.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Environment variables set (or unset, for nothing) while the object lives; each one's value
// before comes back after.
class Environment {
public:
    // Saves each variable's value before changing it, so the destructor can undo the change. The
    // map holds a name once, so a saved value can't be replaced by one that this object set
    // itself.
    explicit Environment(const std::map<std::string, std::optional<std::string>>& values)
    {
        for (const auto& [name, value] : values) {
            // getenv points into the environment, which the setenv or unsetenv in put may change,
            // so the text is copied first. Null means the variable wasn't set, and is kept as
            // nothing rather than as an empty text.
            const char* before = std::getenv(name.c_str());
            before_[name] = before ? std::optional<std::string>(before) : std::nullopt;
            put(name, value);
        }
    }
    ~Environment()
    {
        for (const auto& [name, value] : before_)
            put(name, value);
    }
    // A copy would put the old values back a second time.
    Environment(const Environment&) = delete;
    Environment& operator=(const Environment&) = delete;

private:
    // Nothing unsets the variable, while an empty text sets it to empty; WhereItIs needs the two
    // kept apart.
    static void put(const std::string& name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    std::map<std::string, std::optional<std::string>> before_;
};

// A folder of the test's own, removed after.
class Folder {
public:
    // The process id and the test's name keep tests that run side by side out of each other's
    // folder. current_test_info() is null outside a running test, so make a Folder in a test's
    // body, and one at most: a second would get the same path and wipe the first.
    Folder()
        : path_(fs::temp_directory_path() /
                ("demoboard-defaults-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~Folder() { fs::remove_all(path_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // The name may hold subfolders, which are made on the way. The unnamed stream closes at the
    // end of its statement, so the text is on disk before the path is returned.
    std::string write(const std::string& name, const std::string& text) const
    {
        const fs::path file = path_ / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
        return file.string();
    }
    std::string path() const { return path_.string(); }

private:
    fs::path path_;
};

// Uses EXPECT because ASSERT can't be used in a function that returns a value. After a failed run
// it returns a null value instead of parsing output that may not be JSON.
nlohmann::json wordsJson(CliFixture& cli, std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "words");
    arguments.push_back("--json");
    const CliRun run = cli.run(arguments);
    EXPECT_EQ(run.status, Cli::exitDone) << run.err;
    return run.status == Cli::exitDone ? nlohmann::json::parse(run.out) : nlohmann::json();
}

const char* const defaultFile = "chip = \"lmx2326\"\noutput = \"761.25\"\nchannel = \"50\"\n";

TEST(DefaultSettingsFile, LiesUnderTheSettingsFileAndTheOptions)
{
    Folder folder;
    folder.write("config/demoboard/default.toml", defaultFile);
    const std::string lab = folder.write("lab.toml", "output = \"762.5\"\n");
    // DEMOBOARD_LINK is unset so that a value in the developer's own shell can't reach the runs.
    const Environment environment(
        {{"XDG_CONFIG_HOME", folder.path() + "/config"}, {"DEMOBOARD_LINK", std::nullopt}});
    CliFixture cli;

    const nlohmann::json plain = wordsJson(cli, {});
    EXPECT_EQ(plain["chip"], "lmx2326");
    EXPECT_EQ(plain["output_mhz"], wordsJson(cli, {"--chip", "lmx2326", "--output", "761.25",
                                                   "--channel", "50"})["output_mhz"]);
    // The settings file over the default one, the options over both.
    EXPECT_EQ(wordsJson(cli, {"--settings", lab}), wordsJson(cli, {"--output", "762.5"}));
    EXPECT_EQ(wordsJson(cli, {"--settings", lab, "--chip", "adf4113"})["chip"], "adf4113");
    // All three levels at once: the output is 761.25 in the default file, 762.5 in lab.toml and
    // 760 on the command line, and 760 wins. Chip and channel still come from the default file,
    // since lab.toml doesn't name them.
    EXPECT_EQ(wordsJson(cli, {"--settings", lab, "--output", "760"}),
              wordsJson(cli, {"--chip", "lmx2326", "--output", "760", "--channel", "50"}));
}

TEST(DefaultSettingsFile, WhereItIs)
{
    struct PlaceCase {
        std::optional<std::string> xdg;
        std::optional<std::string> home;
        std::optional<std::string> path;
    };
    // An empty XDG_CONFIG_HOME counts as unset and falls back to HOME; with neither variable there
    // is no path at all.
    for (const PlaceCase& c :
         {PlaceCase{"/x/config", "/home/u", "/x/config/demoboard/default.toml"},
          PlaceCase{std::nullopt, "/home/u", "/home/u/.config/demoboard/default.toml"},
          PlaceCase{"", "/home/u", "/home/u/.config/demoboard/default.toml"},
          PlaceCase{std::nullopt, std::nullopt, std::nullopt}}) {
        const Environment environment({{"XDG_CONFIG_HOME", c.xdg}, {"HOME", c.home}});
        EXPECT_EQ(Cli::DefaultSettings::path(), c.path) << c.xdg.value_or("(unset)");
    }
}

TEST(DefaultSettingsFile, FromHomeWithoutXdgAndNoneAtAll)
{
    Folder folder;
    folder.write(".config/demoboard/default.toml", defaultFile);
    // Made before either environment is set, so the default file has to be looked up during the
    // run.
    CliFixture cli;
    {
        const Environment environment({{"XDG_CONFIG_HOME", std::nullopt},
                                       {"HOME", folder.path()},
                                       {"DEMOBOARD_LINK", std::nullopt}});
        EXPECT_EQ(wordsJson(cli, {})["chip"], "lmx2326");
    }
    // No file where it would be: the options alone, as without one.
    const Environment environment(
        {{"XDG_CONFIG_HOME", folder.path() + "/nothing"}, {"DEMOBOARD_LINK", std::nullopt}});
    // The output alone isn't enough for words: with no default file to supply a chip, the run ends
    // as a usage error.
    const CliRun run = cli.run({"words", "--output", "760"});
    EXPECT_EQ(run.status, Cli::exitUsage);
    EXPECT_NE(run.err.find("no chip is chosen"), std::string::npos) << run.err;
}

TEST(DefaultSettingsFile, ABadOneIsReportedWithItsName)
{
    Folder folder;
    const std::string file = folder.write("demoboard/default.toml", "outptu = \"1\"\n");
    const Environment environment({{"XDG_CONFIG_HOME", folder.path()}});
    CliFixture cli;
    // These options are enough without a default file, so the status comes from the bad file
    // alone.
    const CliRun run = cli.run({"words", "--chip", "adf4113"});
    EXPECT_EQ(run.status, Cli::exitPortOrFile);
    // rfind from position 0 can match only at the start, so 0 means that the message begins with
    // this text.
    EXPECT_EQ(run.err.rfind("demoboard-cli: " + file + ":1: unknown key 'outptu'", 0), 0U)
        << run.err;
}

TEST(DemoboardLink, GivesTheLinkUnderTheOptionsAndOverTheFiles)
{
    Folder folder;
    const std::string lab = folder.write("lab.toml", "chip = \"adf4113\"\nlink = \"parport\"\n");
    const Environment environment({{"XDG_CONFIG_HOME", folder.path() + "/nothing"},
                                   {"DEMOBOARD_LINK", std::string("virtual")}});
    {
        CliFixture cli;
        // lab.toml asks for parport, so a run on the virtual board shows that the variable won.
        const CliRun run = cli.run({"send", "--settings", lab, "--pause-ms", "0"});
        ASSERT_EQ(run.status, Cli::exitDone) << run.err;
        EXPECT_NE(run.out.find("The virtual board received 3 words"), std::string::npos) << run.out;
        EXPECT_FALSE(cli.systemLinkMade);
    }
    {
        // A fresh fixture, so systemLinkMade speaks of this run alone.
        CliFixture cli;
        const CliRun run =
            cli.run({"send", "--settings", lab, "--link", "parport", "--pause-ms", "0"});
        ASSERT_EQ(run.status, Cli::exitDone) << run.err;
        EXPECT_TRUE(cli.systemLinkMade);
    }
}

TEST(DemoboardLink, ALinkOfNoKindNamesTheVariable)
{
    const Environment environment({{"DEMOBOARD_LINK", std::string("bogus")}});
    CliFixture cli;
    const CliRun run = cli.run({"send", "--chip", "adf4113"});
    // A bad value in the variable ends with exitValue, unlike the bad default file above, which
    // ends with exitPortOrFile.
    EXPECT_EQ(run.status, Cli::exitValue);
    EXPECT_EQ(run.err.rfind("demoboard-cli: DEMOBOARD_LINK: 'bogus' is not a link", 0), 0U)
        << run.err;
    EXPECT_FALSE(cli.systemLinkMade);
}

} // namespace
