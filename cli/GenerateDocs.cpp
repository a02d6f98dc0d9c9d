// demoboard_cli_docs: writes the bash and zsh completion scripts of demoboard-cli and the
// COMMANDS section of its manual page (a help2man include file), all from the program's own
// command line: every command of the table with the options it defines, the chips of the chip
// table and the kinds of the link table. The build runs it, so the scripts and the page change
// with the program.
//
//   demoboard_cli_docs BASH_SCRIPT ZSH_SCRIPT COMMANDS_H2M
//
// What an option's value is comes from the value name its help shows: CHIP a chip's name,
// LINK a link's text, a name with FILE in it a file (FILE.vcd one ending in .vcd, NAME=FILE a
// file after the '='), choices such as on|off those words.

#include "chips/ChipTable.h"
#include "cli/Cli.h"
#include "cli/LinkStarts.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What an option's value is, for what a completion offers.
enum class ValueKind { None, Chip, Link, File, FileAfterEquals, Choices, Other };

struct OptionDoc {
    std::vector<std::string> names; // "-h", "--help"; empty for a positional
    std::string valueName;          // "CHIP", "FILE.vcd"; a positional's own name
    std::string description;
    std::string group;
    bool positional = false;
    bool takesValue = false;
    bool optionalValue = false; // --lock-detect [TIMEOUT_MS]
    bool repeatable = false;
    int leastValues = 0; // a positional's
    int mostValues = 0;  // a positional's; manyValues for as many as are given
    ValueKind kind = ValueKind::None;
    std::string extension;            // ValueKind::File: "vcd", or empty for any file
    std::vector<std::string> choices; // ValueKind::Choices
};

constexpr int manyValues = CLI::detail::expected_max_vector_size;

struct CommandDoc {
    std::string name;
    std::string description;
    std::vector<OptionDoc> options;
};

struct Program {
    std::vector<OptionDoc> options; // the program's own, before any command
    std::vector<CommandDoc> commands;
};

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, separator);)
        parts.push_back(part);
    return parts;
}

// What the option's value is, from its value name.
void classify(OptionDoc& doc)
{
    const std::string& value = doc.valueName;
    if (!doc.takesValue)
        doc.kind = ValueKind::None;
    else if (value == "CHIP")
        doc.kind = ValueKind::Chip;
    else if (value == "LINK")
        doc.kind = ValueKind::Link;
    else if (value.find("FILE") != std::string::npos) {
        const std::size_t equals = value.find('=');
        doc.kind = equals != std::string::npos && equals < value.find("FILE")
                       ? ValueKind::FileAfterEquals
                       : ValueKind::File;
        const std::size_t dot = value.rfind('.');
        if (doc.kind == ValueKind::File && dot != std::string::npos)
            doc.extension = value.substr(dot + 1);
    } else if (value.find('|') != std::string::npos &&
               value.find_first_of(" []") == std::string::npos) {
        doc.kind = ValueKind::Choices;
        doc.choices = split(value, '|');
    } else
        doc.kind = ValueKind::Other;
}

// The options of the program or of a command, in the order they were defined.
std::vector<OptionDoc> optionsOf(const CLI::App& app)
{
    std::vector<OptionDoc> docs;
    for (const CLI::Option* option : app.get_options()) {
        // An option of no group is hidden from the help: the completion offers it neither.
        if (option->get_group().empty())
            continue;
        OptionDoc doc;
        for (const std::string& name : option->get_snames())
            doc.names.push_back("-" + name);
        for (const std::string& name : option->get_lnames())
            doc.names.push_back("--" + name);
        doc.positional = !option->nonpositional();
        doc.valueName = doc.positional ? option->get_name(true) : option->get_type_name();
        doc.description = option->get_description();
        doc.group = option->get_group();
        doc.takesValue = option->get_type_size_max() > 0 && option->get_expected_max() > 0;
        doc.optionalValue = doc.takesValue && option->get_expected_min() == 0;
        doc.repeatable = option->get_expected_max() > 1;
        doc.leastValues = option->get_required() ? std::max(option->get_expected_min(), 1) : 0;
        doc.mostValues =
            option->get_expected_max() >= manyValues ? manyValues : option->get_expected_max();
        classify(doc);
        docs.push_back(std::move(doc));
    }
    return docs;
}

// The program's command line, every command defined as --help-all has it.
Program readProgram()
{
    Program program;
    std::ostringstream out;
    std::ostringstream err;
    Cli::Parts parts;
    parts.inspect = [&program](const CLI::App& app) {
        program.options = optionsOf(app);
        for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
            program.commands.push_back(
                {command->get_name(), command->get_description(), optionsOf(*command)});
    };
    Cli::run({}, out, err, parts);
    return program;
}

std::vector<std::string> chipNames()
{
    std::vector<std::string> names;
    for (const Chips::ChipRow* row : Chips::all())
        if (row->synthesizer())
            names.emplace_back(row->name);
    return names;
}

std::string joined(const std::vector<std::string>& words, std::string_view separator = " ")
{
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : std::string(separator)) + word;
    return text;
}

// The first phrase of a help text, for a completion's list: up to the first ": ", "; " or ", "
// outside parentheses, or before a parenthesis left open there.
std::string shortDescription(const std::string& text)
{
    int depth = 0;
    std::size_t open = std::string::npos;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '(' && depth++ == 0)
            open = i;
        else if (c == ')' && depth > 0)
            --depth;
        else if ((c == ':' || c == ';' || c == ',') && i + 1 < text.size() && text[i + 1] == ' ') {
            const std::size_t end = depth > 0 ? open : i;
            std::string phrase = text.substr(0, end);
            while (!phrase.empty() && phrase.back() == ' ')
                phrase.pop_back();
            return phrase;
        }
    }
    return text;
}

// ---- bash ----------------------------------------------------------------------------------

// A word in single quotes for the shells.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The bash that completes a value of that kind, from $cur.
std::string bashValue(const OptionDoc& doc)
{
    switch (doc.kind) {
    case ValueKind::Chip:
        return "COMPREPLY=($(compgen -W \"$chips\" -- \"$cur\"))";
    case ValueKind::Link:
        return "_demoboard_cli_links";
    case ValueKind::File:
        return doc.extension.empty() ? "_filedir" : "_filedir " + doc.extension;
    case ValueKind::FileAfterEquals:
        return "[[ $cur == *=* ]] && cur=${cur#*=} && _filedir";
    case ValueKind::Choices:
        return "COMPREPLY=($(compgen -W " + quoted(joined(doc.choices)) + " -- \"$cur\"))";
    case ValueKind::None:
    case ValueKind::Other:
        break;
    }
    return "";
}

// The case of a command: the value of the option before the cursor, else its positional
// argument, else its options.
void bashCommand(std::ostream& out, const std::vector<OptionDoc>& options)
{
    std::vector<std::string> names;
    std::map<std::string, std::vector<std::string>> byAction; // the options of each value
    std::vector<std::string> actions;                         // in their first option's order
    std::string positional;
    for (const OptionDoc& doc : options) {
        if (doc.positional) {
            if (positional.empty() && doc.kind != ValueKind::Other && doc.kind != ValueKind::None)
                positional = bashValue(doc);
            continue;
        }
        names.insert(names.end(), doc.names.begin(), doc.names.end());
        // An option whose value may be left out completes as one without.
        if (!doc.takesValue || doc.optionalValue)
            continue;
        const std::string action = bashValue(doc);
        if (!byAction.contains(action))
            actions.push_back(action);
        auto& list = byAction[action];
        list.insert(list.end(), doc.names.begin(), doc.names.end());
    }
    if (!actions.empty()) {
        out << "            case $prev in\n";
        for (const std::string& action : actions) {
            out << "                " << joined(byAction[action], " | ") << ")\n";
            // A value with nothing to offer (a frequency, a count) is left to the user.
            if (!action.empty())
                out << "                    " << action << "\n";
            out << "                    return\n"
                << "                    ;;\n";
        }
        out << "            esac\n";
    }
    out << "            options=" << quoted(joined(names)) << "\n";
    if (!positional.empty())
        out << "            if [[ $cur != -* ]]; then\n"
            << "                " << positional << "\n"
            << "                return\n"
            << "            fi\n";
}

std::string bashScript(const Program& program)
{
    std::ostringstream out;
    out << "# bash completion of demoboard-cli: its commands, each command's options, the chips "
           "of\n"
           "# --chip, the links of --link and file names where an option takes a file. Written "
           "at build\n"
           "# time from the program's own command line by demoboard_cli_docs "
           "(cli/GenerateDocs.cpp).\n\n"
           "# The kinds of link, as their texts begin: no space after one that must go on.\n"
           "_demoboard_cli_links()\n"
           "{\n"
           "    COMPREPLY=($(compgen -W "
        << quoted(joined(linkStarts()))
        << " -- \"$cur\"))\n"
           "    [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *: ]] && compopt -o nospace\n"
           "    __ltrim_colon_completions \"$cur\"\n"
           "}\n\n"
           "_demoboard_cli()\n"
           "{\n"
           "    local cur prev words cword split\n"
           "    _init_completion -s -n : || return\n\n"
           "    local chips="
        << quoted(joined(chipNames()))
        << "\n\n"
           "    # The command: the first word that is no option (the program's own take no "
           "value).\n"
           "    local command='' i\n"
           "    for ((i = 1; i < cword; i++)); do\n"
           "        if [[ ${words[i]} != -* ]]; then\n"
           "            command=${words[i]}\n"
           "            break\n"
           "        fi\n"
           "    done\n\n"
           "    local options\n"
           "    case $command in\n"
           "        '')\n";
    std::vector<std::string> own;
    for (const OptionDoc& doc : program.options)
        own.insert(own.end(), doc.names.begin(), doc.names.end());
    std::vector<std::string> commands;
    for (const CommandDoc& command : program.commands)
        commands.push_back(command.name);
    out << "            if [[ $cur != -* ]]; then\n"
        << "                COMPREPLY=($(compgen -W " << quoted(joined(commands))
        << " -- \"$cur\"))\n"
        << "                return\n"
        << "            fi\n"
        << "            options=" << quoted(joined(own)) << "\n"
        << "            ;;\n";
    for (const CommandDoc& command : program.commands) {
        out << "        " << command.name << ")\n";
        bashCommand(out, command.options);
        out << "            ;;\n";
    }
    out << "        *)\n"
           "            return\n"
           "            ;;\n"
           "    esac\n"
           "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
           "} &&\n"
           "    complete -F _demoboard_cli demoboard-cli\n";
    return out.str();
}

// ---- zsh -----------------------------------------------------------------------------------

// A description for zsh's brackets, which end at an unquoted ']'.
std::string zshDescription(const std::string& text)
{
    std::string out;
    for (const char c : shortDescription(text)) {
        if (c == ']' || c == '[' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// The action of _arguments that completes a value of that kind.
std::string zshValue(const OptionDoc& doc)
{
    switch (doc.kind) {
    case ValueKind::Chip:
        return "(" + joined(chipNames()) + ")";
    case ValueKind::Link:
        return "_demoboard-cli_links";
    case ValueKind::File:
        return doc.extension.empty() ? "_files" : "_files -g \"*." + doc.extension + "\"";
    case ValueKind::FileAfterEquals:
        return "{compset -P \"*=\" && _files}";
    case ValueKind::Choices:
        return "(" + joined(doc.choices) + ")";
    case ValueKind::None:
    case ValueKind::Other:
        break;
    }
    return " ";
}

// The specifications of _arguments for a command's options, one a line.
std::vector<std::string> zshSpecs(const std::vector<OptionDoc>& options)
{
    std::vector<std::string> specs;
    int place = 0;
    for (const OptionDoc& doc : options) {
        const std::string message = doc.valueName.empty() ? "value" : doc.valueName;
        if (doc.positional) {
            if (doc.mostValues >= manyValues) {
                specs.push_back("*:" + message + ":" + zshValue(doc));
                continue;
            }
            for (int i = 0; i < doc.mostValues; ++i)
                specs.push_back(std::to_string(++place) + (i < doc.leastValues ? ":" : "::") +
                                message + ":" + zshValue(doc));
            continue;
        }
        for (const std::string& name : doc.names) {
            std::string spec = (doc.repeatable ? "*" : "") + name;
            if (doc.takesValue && name.starts_with("--"))
                spec += doc.optionalValue ? "=-" : "=";
            spec += "[" + zshDescription(doc.description) + "]";
            if (doc.takesValue)
                spec += (doc.optionalValue ? "::" : ":") + message + ":" + zshValue(doc);
            specs.push_back(spec);
        }
    }
    return specs;
}

void zshArguments(std::ostream& out, const std::vector<std::string>& specs,
                  const std::string& indent)
{
    out << indent << "_arguments -s -S";
    for (const std::string& spec : specs)
        out << " \\\n" << indent << "    " << quoted(spec);
}

std::string zshScript(const Program& program)
{
    std::ostringstream out;
    std::vector<std::string> starts = linkStarts();
    std::vector<std::string> whole;
    std::vector<std::string> open;
    for (const std::string& start : starts)
        (start.ends_with(":") ? open : whole).push_back(start);
    out << "#compdef demoboard-cli\n"
           "# zsh completion of demoboard-cli: its commands, each command's options, the chips "
           "of --chip,\n"
           "# the links of --link and file names where an option takes a file. Written at build "
           "time\n"
           "# from the program's own command line by demoboard_cli_docs "
           "(cli/GenerateDocs.cpp).\n\n"
           "# The kinds of link, as their texts begin: no space after one that must go on.\n"
           "_demoboard-cli_links() {\n"
           "  compadd \"$@\" -- "
        << joined(whole)
        << "\n"
           "  compadd \"$@\" -S '' -- "
        << joined(open)
        << "\n"
           "}\n\n"
           "_demoboard-cli() {\n"
           "  local curcontext=$curcontext state line ret=1\n"
           "  typeset -A opt_args\n"
           "  local -a commands=(\n";
    for (const CommandDoc& command : program.commands)
        out << "    " << quoted(command.name + ":" + shortDescription(command.description)) << "\n";
    out << "  )\n";
    std::vector<std::string> specs = zshSpecs(program.options);
    specs.emplace_back("1:command:->command");
    specs.emplace_back("*::argument:->argument");
    zshArguments(out, specs, "  ");
    out << " && ret=0\n"
           "  case $state in\n"
           "    command)\n"
           "      _describe -t commands 'demoboard-cli command' commands && ret=0\n"
           "      ;;\n"
           "    argument)\n"
           "      curcontext=${curcontext%:*:*}:demoboard-cli-$line[1]:\n"
           "      case $line[1] in\n";
    for (const CommandDoc& command : program.commands) {
        out << "        " << command.name << ")\n";
        zshArguments(out, zshSpecs(command.options), "          ");
        out << " && ret=0\n"
            << "          ;;\n";
    }
    out << "      esac\n"
           "      ;;\n"
           "  esac\n"
           "  return ret\n"
           "}\n\n"
           "# Autoloaded from the function path, it completes; sourced, it registers itself.\n"
           "if [[ $funcstack[1] == _demoboard-cli ]]; then\n"
           "  _demoboard-cli \"$@\"\n"
           "else\n"
           "  compdef _demoboard-cli demoboard-cli\n"
           "fi\n";
    return out.str();
}

// ---- the manual page ------------------------------------------------------------------------

// Text for roff: backslashes, hyphens and a leading dot or quote escaped.
std::string roff(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    if (!out.empty() && (out.front() == '.' || out.front() == '\''))
        out.insert(0, "\\&");
    return out;
}

// "decode [OPTIONS] FILE.vcd", "diff [OPTIONS] FILE [FILE]", "custom [OPTIONS] [WORD...]".
std::string usage(const CommandDoc& command)
{
    std::string text = "\\fBdemoboard\\-cli " + roff(command.name) + "\\fR [\\fIOPTIONS\\fR]";
    for (const OptionDoc& doc : command.options) {
        if (!doc.positional)
            continue;
        const std::string name = "\\fI" + roff(doc.valueName) + "\\fR";
        const int shown =
            doc.mostValues >= manyValues ? std::max(doc.leastValues, 1) : doc.mostValues;
        for (int i = 0; i < shown; ++i) {
            const bool more = doc.mostValues >= manyValues && i + 1 == shown;
            const std::string one = name + (more ? "..." : "");
            text += " " + (i < doc.leastValues ? one : "[" + one + "]");
        }
    }
    return text;
}

std::string manCommands(const Program& program)
{
    std::ostringstream out;
    out << "[COMMANDS]\n"
           "Each command takes the options listed under it;\n"
           ".B demoboard\\-cli\n"
           ".I COMMAND\n"
           ".B \\-\\-help\n"
           "prints the same.\n";
    // A group of options the same as under an earlier command is named, not repeated.
    std::map<std::string, std::string> groupsSeen;
    for (const CommandDoc& command : program.commands) {
        out << ".SS \"" << command.name << "\"\n"
            << usage(command) << "\n.PP\n"
            << roff(command.description) << ".\n";
        std::vector<std::string> groups;
        std::map<std::string, std::vector<const OptionDoc*>> byGroup;
        for (const OptionDoc& doc : command.options) {
            if (!byGroup.contains(doc.group))
                groups.push_back(doc.group);
            byGroup[doc.group].push_back(&doc);
        }
        for (const std::string& group : groups) {
            std::string key = group;
            for (const OptionDoc* doc : byGroup[group])
                key += "\n" + joined(doc->names) + doc->valueName + doc->description;
            const auto seen = groupsSeen.find(key);
            if (group != "Options" && seen != groupsSeen.end()) {
                out << ".PP\n\\fI" << roff(group) << ":\\fR as under \\fB" << seen->second
                    << "\\fR.\n";
                continue;
            }
            groupsSeen.emplace(key, roff(command.name));
            if (group != "Options")
                out << ".PP\n\\fI" << roff(group) << ":\\fR\n";
            for (const OptionDoc* doc : byGroup[group]) {
                std::vector<std::string> names;
                for (const std::string& name : doc->names)
                    names.push_back("\\fB" + roff(name) + "\\fR");
                std::string head =
                    doc->positional ? "\\fI" + roff(doc->valueName) + "\\fR" : joined(names, ", ");
                if (!doc->positional && doc->takesValue)
                    head += " \\fI" + roff(doc->valueName) + "\\fR";
                out << ".TP\n" << head << "\n" << roff(doc->description) << "\n";
            }
        }
    }
    return out.str();
}

void write(const std::string& path, const std::string& text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (!file)
        throw std::runtime_error("can't write " + path);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: demoboard_cli_docs BASH_SCRIPT ZSH_SCRIPT COMMANDS_H2M\n";
        return 2;
    }
    const std::vector<std::string> paths(argv + 1, argv + argc);
    try {
        const Program program = readProgram();
        write(paths[0], bashScript(program));
        write(paths[1], zshScript(program));
        write(paths[2], manCommands(program));
    } catch (const std::exception& error) {
        std::cerr << "demoboard_cli_docs: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
