#pragma once

#include <string>
#include <vector>

// What demoboard_cli_docs completes a link's text with, from the link table, apart from its
// reading of the command line (cli/GenerateDocs.cpp): that object includes CLI11, and so not
// the link table, which a change to the links would compile again.

// Each kind of link as its text begins: the name alone when the text may end there
// ("parport", "mpsse[:hz=N]..."), the name and a colon when more must follow ("gpio:...").
std::vector<std::string> linkStarts();
