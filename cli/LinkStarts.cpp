/*
 * Builds the completion starts by testing whether each row's form continues its name with a colon.
 */
#include "cli/LinkStarts.h"

#include "links/LinkTable.h"

std::vector<std::string> linkStarts()
{
    std::vector<std::string> starts;
    for (const LinkKind* row : LinkTable::rows())
        starts.push_back(row->form.starts_with(row->name + ":") ? row->name + ":" : row->name);
    return starts;
}
