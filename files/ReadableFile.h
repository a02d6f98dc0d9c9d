#pragma once

#include <fstream>
#include <string>

// The name that stands for standard input wherever a file to read is named.
inline constexpr const char* standardInputName = "-";

// How a message names the file read, before its line number: "standard input" for '-',
// otherwise the path as given.
inline std::string placeName(const std::string& path)
{
    return path == standardInputName ? "standard input" : path;
}

// Opens a file to read it whole ('-': standard input). Leaves `in` open and returns "" when it can be read; otherwise
// returns why not, in the system's words ("No such file or directory"). A folder is refused
// ("Is a directory"): it would open and then read as an empty file.
std::string openToRead(const std::string& path, std::ifstream& in);
