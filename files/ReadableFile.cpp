#include "files/ReadableFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

std::string openToRead(const std::string& path, std::ifstream& in)
{
    errno = 0;
    in.open(path == standardInputName ? "/dev/stdin" : path, std::ios::binary);
    std::error_code unknown;
    if (in && std::filesystem::is_directory(path, unknown)) {
        in.close();
        return std::strerror(EISDIR);
    }
    if (!in)
        return std::strerror(errno != 0 ? errno : EIO);
    return "";
}
