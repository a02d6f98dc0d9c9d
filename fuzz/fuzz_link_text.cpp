// The link's text (links/LinkChoice, by the rows of links/LinkTable): any text either names a
// link or is refused with a message that quotes it and shows how to write one; a link's text
// written back reads as the same link and is written back the same again, and every link has
// a description.

#include "fuzz/check.h"
#include "links/LinkChoice.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::string text = input.rest();
    LinkChoice choice;
    try {
        choice = parseLinkChoice(text);
    } catch (const LinkChoiceError& error) {
        // The message is a C string: a text with a NUL in it (a settings file may hold one) is
        // quoted up to the NUL.
        const std::string message = error.what();
        const std::string quoted = "'" + text + "' is not a link: ";
        const bool whole = text.find('\0') == std::string::npos;
        fuzz::check(message.rfind(quoted.substr(0, quoted.find('\0')), 0) == 0,
                    "a refusal quotes the text", message);
        fuzz::check(!whole || (message.find("for example") != std::string::npos &&
                               message.find("Write ") != std::string::npos),
                    "a refusal shows how to write a link", message);
        return 0;
    }
    const std::string written = linkChoiceText(choice);
    LinkChoice again;
    try {
        again = parseLinkChoice(written);
    } catch (const LinkChoiceError& error) {
        fuzz::check(false, "a link's written text reads back", written + ": " + error.what());
    }
    fuzz::check(again == choice, "the written text reads back as the same link",
                text + " -> " + written);
    fuzz::check(linkChoiceText(again) == written, "it is written back the same again", written);
    fuzz::check(!describeLink(choice).empty(), "every link has a description", text);
    return 0;
}
