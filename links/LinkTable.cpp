/*
 * Keeps the list of link kinds and answers questions about it: lookup by name, MUXOUT support and
 * the help texts. The list is put together anew at each call from the built-in rows followed by
 * those that live Registration objects have added, so a row added at run time also shows up in
 * parsing and help. The table holds pointers only, so a registered row must outlive its
 * Registration.
 */
#include "links/LinkTable.h"

#include "links/FtdiLink.h"
#include "links/GpioLink.h"
#include "links/MpsseLink.h"
#include "links/PortAddressLink.h"
#include "links/SpidevLink.h"

#include <algorithm>
#include <stdexcept>

namespace LinkTable {

namespace {

// The built-in rows, one for each kind of link this program has, in the order the help lists
// them. A new kind of link is one row here.
std::vector<const LinkKind*> builtIn()
{
    // The order also affects example, which takes the first row that fits, and its fallback to
    // front() needs this list not to be empty.
    return {&parportLinkKind(), &virtualLinkKind(), &gpioLinkKind(),
            &ftdiLinkKind(),    &spidevLinkKind(),  &mpsseLinkKind()};
}

std::vector<const LinkKind*>& registered()
{
    // Created at first use, so a Registration that is a static object elsewhere can add its row
    // during start-up, whatever the order of initialization.
    static std::vector<const LinkKind*> rows;
    return rows;
}

// "a, b, c or d".
std::string listed(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Two items give "a or b", three give "a, b or c".
        if (i > 0)
            text += i + 1 == items.size() ? " or " : ", ";
        text += items[i];
    }
    return text;
}

} // namespace

std::vector<const LinkKind*> rows()
{
    std::vector<const LinkKind*> all = builtIn();
    all.insert(all.end(), registered().begin(), registered().end());
    return all;
}

const LinkKind* find(std::string_view name)
{
    for (const LinkKind* row : rows())
        if (row->name == name)
            return row;
    return nullptr;
}

const LinkKind& of(const LinkChoice& choice)
{
    if (const LinkKind* row = find(choice.kind))
        return *row;
    throw std::invalid_argument("There is no kind of link '" + choice.kind + "'.");
}

bool takesMuxout(const LinkKind& row)
{
    // Without a parser a row accepts just its bare name, which leaves no place to write muxout=.
    return row.readsMuxout && row.parse;
}

bool readsMuxout(const LinkChoice& choice)
{
    const LinkKind& row = of(choice);
    // A row that can't be given a muxout line reads the pin without one; a row that can needs it
    // in the choice.
    return row.readsMuxout && (!takesMuxout(row) || choice.muxout);
}

Registration::Registration(const LinkKind& row) : row_(&row)
{
    // Covers built-in and registered rows. Throwing here means the destructor never runs for this
    // object, so the row already in place is not touched.
    if (find(row.name))
        throw std::invalid_argument("A kind of link '" + row.name + "' is there already.");
    registered().push_back(row_);
}

Registration::~Registration()
{
    auto& rows = registered();
    // Removes by address, not by name.
    rows.erase(std::remove(rows.begin(), rows.end(), row_), rows.end());
}

std::string formsList()
{
    std::vector<std::string> forms;
    for (const LinkKind* row : rows())
        forms.push_back(row->form);
    return listed(forms);
}

std::string formsWithWhat(std::string_view bare)
{
    std::vector<std::string> forms;
    for (const LinkKind* row : rows())
        forms.push_back(row->name == bare ? row->form : row->form + " (" + row->what + ")");
    return listed(forms);
}

const std::string& example()
{
    const std::vector<const LinkKind*> all = rows();
    const auto withMore = std::find_if(all.begin(), all.end(),
                                       [](const LinkKind* row) { return row->form != row->name; });
    return withMore == all.end() ? all.front()->example : (*withMore)->example;
}

std::string help(std::string_view bare, std::string_view examplePrefix)
{
    return formsWithWhat(bare) + "; '!' before N inverts a line, for example " +
           std::string(examplePrefix) + example() +
           "; muxout=N after the lines (parport:muxout=ack|busy|paper-out|select|error on the "
           "parallel port) is the input wired to the chip's MUXOUT pin";
}

std::string pauseRefusal(const LinkChoice& choice, const std::string& option,
                         const std::string& value)
{
    const LinkKind& row = of(choice);
    // An empty result means that the pause option is accepted.
    if (!row.clocksItself)
        return {};
    return option + " " + value + ": the link " + row.describe(choice) +
           " clocks the bits itself, with no pauses between them; leave " + option +
           " out, and set its clock with hz= in the link, as in " + row.example;
}

} // namespace LinkTable
