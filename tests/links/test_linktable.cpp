// The link table: each row's capabilities are what its link does, the README lists the forms
// of the rows, and a kind of link of a test's own, added as a row for the test alone, is read,
// written back, described and built from its text, and carries a chip's words.

#include "capture/VcdReader.h"
#include "chips/ChipDrivers.h"
#include "convert/PortIO.h"
#include "links/LinkFactory.h"
#include "links/LinkTable.h"
#include "support/RecordingLink.h"
#include "support/fakelinks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The three words of a full ADF4110-family programming with the window's defaults.
std::vector<std::string> adf4110Words()
{
    return {PortIO::hexToBin("5FF893", 23), PortIO::hexToBin("000320", 23),
            PortIO::hexToBin("23A921", 23)};
}

void sendAdf4110(BoardLink& link)
{
    const std::vector<std::string> words = adf4110Words();
    TADF4110(link, lpt1Address, {}, 0).sendLatches(words[0], words[1], words[2]);
}

// ---- the built-in rows ----

LinkSystems fakeSystems()
{
    LinkSystems systems;
    systems.parport = [] { return std::make_unique<RecordingLink>(); };
    systems.gpio = std::make_shared<FakeGpioSystem>();
    systems.ftdi = std::make_shared<FakeFtdiSystem>();
    systems.spidev = std::make_shared<FakeSpidevSystem>();
    systems.boardSleeper = [](int) {};
    return systems;
}

TEST(LinkTable, EachRowCanWhatItsLinkDoes)
{
    for (const LinkKind* row : LinkTable::rows()) {
        SCOPED_TRACE(row->name);
        const LinkChoice choice = parseLinkChoice(row->example);
        EXPECT_EQ(&LinkTable::of(choice), row);
        EXPECT_EQ(linkChoiceText(choice), row->example);
        LinkSystems systems = fakeSystems();
        const MadeLink made = row->make(choice, lpt2Address, systems);
        // A port address: the wires differ from one port to another; without one, they are
        // the same whatever the address.
        EXPECT_EQ(made.link->wiresAt(lpt1Address) != made.link->wiresAt(lpt2Address),
                  row->hasPortAddress);
        EXPECT_EQ(made.link->wordLink() != nullptr, row->sendsWholeWords);
        EXPECT_EQ(made.virtualBoard != nullptr, row->name == "virtual");
    }
    // Reading a line back: the ports read their data register; the lines give what was set.
    EXPECT_TRUE(LinkTable::find("parport")->readsBack);
    EXPECT_TRUE(LinkTable::find("virtual")->readsBack);
    EXPECT_FALSE(LinkTable::find("gpio")->readsBack);
    EXPECT_FALSE(LinkTable::find("ftdi")->readsBack);
}

// The README's list of the forms (demoboard-cli's --link) is the table's.
TEST(LinkTable, TheReadmeListsTheFormsOfItsRows)
{
    std::ifstream in(DEMOBOARD_README);
    ASSERT_TRUE(in) << DEMOBOARD_README;
    std::stringstream text;
    text << in.rdbuf();
    std::string readme = text.str();
    std::replace(readme.begin(), readme.end(), '\n', ' ');
    const std::string opening = "chooses the link to the board as in the window (see \"Without a "
                                "parallel port\"):";
    const auto start = readme.find(opening);
    ASSERT_NE(start, std::string::npos);
    const std::string list = readme.substr(start, readme.find("; a text that", start) - start);
    std::vector<std::string> forms;
    for (auto open = list.find('`'); open != std::string::npos;) {
        const auto close = list.find('`', open + 1);
        forms.push_back(list.substr(open + 1, close - open - 1));
        open = list.find('`', close + 1);
    }
    std::vector<std::string> rows;
    for (const LinkKind* row : LinkTable::rows())
        rows.push_back(row->form);
    EXPECT_EQ(forms, rows);
}

// ---- a kind of link of the test's own ----

// The wires of a test bench: every setting recorded, and the words a chip on them would latch
// (a bit on each rising clock while the framing is high, the word when the framing falls).
class BenchLink : public BoardLink, public Wires {
public:
    Wires* wiresAt(std::int32_t) override { return this; }
    bool readData() override { return data_; }
    void setClock(bool high) override
    {
        if (high && !clock_ && framing_)
            bits_ += data_ ? '1' : '0';
        clock_ = high;
        ++settings;
    }
    void setDataAndFraming(bool data, bool framing) override
    {
        if (framing_ && !framing)
            words.push_back(bits_);
        if (framing && !framing_)
            bits_.clear();
        data_ = data;
        framing_ = framing;
        ++settings;
    }
    void pause(int milliseconds) override { pausedMs += milliseconds; }

    std::vector<std::string> words;
    int settings = 0;
    int pausedMs = 0;

private:
    bool clock_ = false;
    bool data_ = false;
    bool framing_ = false;
    std::string bits_;
};

// A link that takes whole words (as an SPI controller would).
class WordSink : public BoardLink, public WordLink {
public:
    Wires* wiresAt(std::int32_t) override { return nullptr; }
    WordLink* wordLink() override { return this; }
    void sendWord(const std::string& bits) override { words.push_back(bits); }
    std::vector<std::string> words;
};

// The links the rows made, for the test to look at.
BenchLink* lastBench = nullptr;
WordSink* lastSink = nullptr;

// "NAME:DEVICE", the device not empty.
LinkChoice parseNamed(const std::string& name, const std::string& text)
{
    const auto colon = text.find(':');
    if (colon == std::string::npos || colon + 1 == text.size())
        throw LinkChoiceError("'" + text + "' is not a link: the device is missing. Write it as " +
                              name + ":DEVICE.");
    LinkChoice choice;
    choice.kind = name;
    choice.device = text.substr(colon + 1);
    return choice;
}

LinkKind benchRow()
{
    LinkKind row;
    row.name = "bench";
    row.form = "bench:DEVICE";
    row.example = "bench:lab1";
    row.what = "a test bench's wires";
    row.parse = [](const std::string& text) { return parseNamed("bench", text); };
    row.text = [](const LinkChoice& choice) { return "bench:" + choice.device; };
    row.describe = [](const LinkChoice& choice) { return "test bench " + choice.device; };
    row.make = [](const LinkChoice&, std::int32_t, LinkSystems&) {
        auto link = std::make_unique<BenchLink>();
        lastBench = link.get();
        return MadeLink{std::move(link), nullptr};
    };
    return row;
}

LinkKind wordRow()
{
    LinkKind row;
    row.name = "spiword";
    row.form = "spiword:DEVICE";
    row.example = "spiword:/dev/spidev0.0";
    row.what = "whole words";
    row.sendsWholeWords = true;
    row.parse = [](const std::string& text) { return parseNamed("spiword", text); };
    row.text = [](const LinkChoice& choice) { return "spiword:" + choice.device; };
    row.describe = [](const LinkChoice& choice) { return "SPI " + choice.device; };
    row.make = [](const LinkChoice&, std::int32_t, LinkSystems&) {
        auto link = std::make_unique<WordSink>();
        lastSink = link.get();
        return MadeLink{std::move(link), nullptr};
    };
    return row;
}

class OwnLinkKind : public testing::Test {
protected:
    const LinkKind benchKind = benchRow();
    const LinkKind wordKind = wordRow();
    LinkTable::Registration benchHere{benchKind};
    LinkTable::Registration wordHere{wordKind};
    std::string path = testing::TempDir() + "demoboard_own_link_" +
                       testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                       std::to_string(::getpid()) + ".vcd";

    void TearDown() override { std::filesystem::remove(path); }
};

TEST_F(OwnLinkKind, IsReadWrittenBackAndDescribedByItsRow)
{
    const LinkChoice choice = parseLinkChoice("bench:lab1");
    EXPECT_EQ(choice.kind, "bench");
    EXPECT_EQ(choice.device, "lab1");
    EXPECT_EQ(linkChoiceText(choice), "bench:lab1");
    EXPECT_EQ(describeLink(choice), "test bench lab1");
    EXPECT_FALSE(LinkTable::of(choice).hasPortAddress);
    EXPECT_THROW(parseLinkChoice("bench:"), LinkChoiceError);
    // The forms every message and help text shows list it.
    try {
        parseLinkChoice("usb:1");
        FAIL() << "a text of no kind was read";
    } catch (const LinkChoiceError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "'usb:1' is not a link: 'usb' is no kind of link. Write parport, virtual, "
                  "gpio:CHIP:strobe=N,d0=N,d5=N, ftdi[:VID:PID][:SERIAL]:strobe=N,d0=N,d5=N, "
                  "spidev:/dev/spidevB.C[:hz=N][:cs=!], "
                  "mpsse[:VID:PID][:SERIAL][:hz=N][:cs=PIN][:cs=!], bench:DEVICE or "
                  "spiword:DEVICE, for example "
                  "gpio:gpiochip0:strobe=17,d0=27,d5=22.");
    }
    EXPECT_NE(LinkTable::help().find("bench:DEVICE (a test bench's wires)"), std::string::npos);
    EXPECT_THROW(LinkTable::Registration again(benchKind), std::invalid_argument);
}

TEST_F(OwnLinkKind, CarriesAChipsWordsFromItsTextOnItsOwnWiresAndIntoTheCapture)
{
    {
        OpenedLink opened = openBoardLink(parseLinkChoice("bench:lab1"), lpt1Address, path);
        EXPECT_EQ(opened.kind, &benchKind);
        ASSERT_NE(lastBench, nullptr);
        const std::vector<std::string> words = adf4110Words();
        TADF4110(*opened.link, lpt1Address, {}, 2).sendLatches(words[0], words[1], words[2]);
        EXPECT_EQ(lastBench->words, words);
        EXPECT_EQ(lastBench->settings, 3 * (3 * 24 + 4));
        EXPECT_EQ(lastBench->pausedMs, 3 * 24 * 2 * 2);
    }
    std::vector<std::string> captured;
    for (const auto& latched : VcdReader::readCapture(path))
        captured.push_back(latched.bits);
    EXPECT_EQ(captured, adf4110Words());
}

TEST_F(OwnLinkKind, ThatSendsWholeWordsGetsEachWordAtOnce)
{
    {
        OpenedLink opened =
            openBoardLink(parseLinkChoice("spiword:/dev/spidev0.0"), lpt1Address, path);
        sendAdf4110(*opened.link);
        ASSERT_NE(lastSink, nullptr);
        EXPECT_EQ(lastSink->words, adf4110Words());
        EXPECT_THROW(ShiftDriver(*opened.link, lpt1Address).pulseClock(), PortError);
    }
    std::vector<std::string> captured;
    for (const auto& latched : VcdReader::readCapture(path))
        captured.push_back(latched.bits);
    EXPECT_EQ(captured, adf4110Words()) << "the capture draws the wires that carry the words";
}

TEST(LinkTable, ARowIsGoneWithItsRegistration)
{
    {
        const LinkKind bench = benchRow();
        const LinkTable::Registration here(bench);
        EXPECT_EQ(parseLinkChoice("bench:lab1").kind, "bench");
    }
    EXPECT_EQ(LinkTable::find("bench"), nullptr);
    EXPECT_THROW(parseLinkChoice("bench:lab1"), LinkChoiceError);
}

} // namespace
