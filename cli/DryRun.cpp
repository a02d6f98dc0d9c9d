/*
 * Turns settings already resolved and words already worked out into a report of what a send would
 * do. Warnings are printed first, then either one JSON object or a sentence followed by a line for
 * each word. Both forms share the same link text, port test and time estimate, so they agree with
 * each other.
 */
#include "cli/DryRun.h"

#include "convert/PortAddress.h"
#include "links/LinkTable.h"

#include <cstdio>

namespace Cli {

int dryRun(Context& context, const LinkOptions& linkOptions, const Settings::Resolved& setting,
           const std::vector<std::string>& words, const std::vector<std::string>& notes)
{
    printWarnings(context, notes);
    const std::string linkText = linkChoiceText(setting.link);
    const bool atPort = LinkTable::of(setting.link).hasPortAddress;
    const double seconds = secondsOf(words, setting.pauseMs);
    if (context.json) {
        nlohmann::json result = {{"dry_run", true},
                                 {"link", linkText},
                                 {"link_description", describeLink(setting.link)},
                                 {"pause_ms", setting.pauseMs},
                                 {"seconds", seconds}};
        // Both keys are written for every link and are null for a kind without a port address, so
        // a reader of the JSON finds the same keys each time.
        result["port"] = atPort ? nlohmann::json(formatAddress(setting.port)) : nlohmann::json();
        result["base"] = atPort ? nlohmann::json(setting.port) : nlohmann::json();
        result["capture"] = linkOptions.capturePath.empty()
                                ? nlohmann::json()
                                : nlohmann::json(linkOptions.capturePath);
        nlohmann::json list = nlohmann::json::array();
        std::size_t step = 0;
        for (const std::string& word : words) {
            nlohmann::json entry = Report::wordJson(setting.row, word);
            // Steps count from 1, since the increment comes before the value is stored.
            entry["step"] = ++step;
            list.push_back(entry);
        }
        result["words"] = list;
        // Unlike the capture, which is null when not asked for, this key is left out when there
        // are no notes.
        if (!notes.empty())
            result["warnings"] = notes;
        context.out << result.dump(2) << std::endl;
        return exitDone;
    }
    char time[32];
    // Two decimals, so 0.126 s shows as 0.13; snprintf cuts a longer text at the buffer's size.
    std::snprintf(time, sizeof time, "%.2f", seconds);
    context.out << "Dry run, nothing sent: " << words.size()
                << (words.size() == 1 ? " word" : " words") << " would go to the "
                << describeLink(setting.link)
                << (atPort ? " at " + formatAddress(setting.port) : std::string()) << " (--link "
                << linkText << "), with pauses of " << setting.pauseMs << " ms, in about " << time
                << " s";
    if (!linkOptions.capturePath.empty())
        context.out << ", and the capture '" << linkOptions.capturePath
                    << "' would record the wires";
    context.out << ":\n";
    for (const std::string& word : words)
        context.out << Report::wordLine(setting.row, word) << "\n";
    context.out << std::flush;
    return exitDone;
}

} // namespace Cli
