// The settings file (settings/SettingsFile): any bytes as a file either read as settings or
// are refused with a message naming the file; settings that resolve are saved, and the saved
// file reads back to the same settings and the same words, and is saved again byte for byte
// the same.

#include "chips/ChipTable.h"
#include "chips/Latches.h"
#include "fuzz/check.h"
#include "settings/SettingsFile.h"

#include <fstream>
#include <iterator>
#include <string>

namespace {

const std::string& loadedPath()
{
    static const fuzz::ScratchFile file("settings_file.toml");
    return file.path();
}

const std::string& savedPath()
{
    static const fuzz::ScratchFile file("settings_file_saved.toml");
    return file.path();
}

std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every setting's text, as the file holds them, for a message.
std::string textOf(const Settings::Setup& setup)
{
    std::string text;
    for (const auto& [key, value] : setup.values)
        text += key + "=" + value.text + "\n";
    return text;
}

bool sameTexts(const Settings::Setup& a, const Settings::Setup& b)
{
    if (a.values.size() != b.values.size())
        return false;
    for (const auto& [key, value] : a.values) {
        const Settings::Value* other = b.find(key);
        if (!other || other->text != value.text)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::ofstream(loadedPath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    Settings::Resolved loaded;
    try {
        loaded = Settings::resolve(Settings::readSettingsFile(loadedPath()));
    } catch (const Settings::SettingsFileError& error) {
        fuzz::check(std::string(error.what()).find(loadedPath()) != std::string::npos,
                    "a refused file is named in the message", error.what());
        return 0;
    } catch (const Settings::SettingError& error) {
        // A value that doesn't convert names its file, line and key; the plan's own messages
        // (a counter that doesn't fit) name the counter.
        fuzz::check(error.what()[0] != '\0', "a setting that can't be used says why");
        return 0;
    }

    // What was read from a file is UTF-8 and resolved: it is saved without a fault.
    Settings::writeSettingsFile(savedPath(), loaded);
    const std::string saved = contentOf(savedPath());
    Settings::Resolved back;
    try {
        back = Settings::resolve(Settings::readSettingsFile(savedPath()));
    } catch (const std::exception& error) {
        fuzz::check(false, "a saved file reads back", std::string(error.what()) + "\n" + saved);
    }
    const Settings::Setup before = Settings::settingsOf(loaded);
    const Settings::Setup after = Settings::settingsOf(back);
    fuzz::check(sameTexts(before, after), "the saved file reads back to the same settings",
                textOf(before) + "--- read back:\n" + textOf(after));
    fuzz::check(back.chip == loaded.chip && back.row == loaded.row && back.link == loaded.link &&
                    back.port == loaded.port && back.pauseMs == loaded.pauseMs,
                "the saved file gives the same chip, link, port and pause", saved);
    if (loaded.chip) {
        const Latches a = loaded.row->build(loaded.fields);
        const Latches b = back.row->build(back.fields);
        fuzz::check(a.initLatch == b.initLatch && a.referenceLatch == b.referenceLatch &&
                        a.nLatch == b.nLatch,
                    "the saved file gives the same words", saved);
    }
    Settings::writeSettingsFile(savedPath(), back);
    fuzz::check(contentOf(savedPath()) == saved, "saving what was read back writes the same file",
                saved);
    return 0;
}
