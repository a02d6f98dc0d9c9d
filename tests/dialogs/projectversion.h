#pragma once

#include <algorithm>
#include <string>

// The CMake project version as the version record holds it: four parts, missing ones 0.
inline std::string projectFileVersion()
{
    std::string version = PROJECT_VERSION;
    while (std::count(version.begin(), version.end(), '.') < 3)
        version += ".0";
    return version;
}
