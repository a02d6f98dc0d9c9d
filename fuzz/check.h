#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

// What every fuzz target shares: the entry point that libFuzzer (or the corpus replay) calls,
// a check that stops the run at the first broken property, and a reader that takes typed
// values from the front of the input.

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// Aborts with the property and the detail when the condition is false, so that libFuzzer
// keeps the input that broke it.
inline void check(bool condition, const char* property, const std::string& detail = {})
{
    if (condition)
        return;
    std::fprintf(stderr, "Property broken: %s\n%s\n", property, detail.c_str());
    std::abort();
}

// Whether a message is the text: a message (what()) ends at the first zero byte that the text,
// taken from raw input, may hold.
inline bool sameText(const char* message, const std::string& text)
{
    return std::strcmp(message, text.c_str()) == 0;
}

// A file of the process's own in the temporary folder, for a target whose code reads or writes
// files; removed when the process ends.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& name)
        : path_((std::filesystem::temp_directory_path() /
                 ("demoboard_fuzz." + std::to_string(getpid()) + "." + name))
                    .string())
    {
    }
    ~ScratchFile() { std::remove(path_.c_str()); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Takes values from the front of the input; past its end every value is 0.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte()
    {
        if (at_ == size_)
            return 0;
        return data_[at_++];
    }
    std::uint32_t u32()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | byte();
        return value;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
    double real()
    {
        std::uint64_t bits = std::uint64_t{u32()} << 32;
        bits |= u32();
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // A text of the next `length` bytes (fewer when the input ends), and the rest of the
    // input as text.
    std::string text(std::size_t length)
    {
        const std::size_t n = length < size_ - at_ ? length : size_ - at_;
        std::string value(reinterpret_cast<const char*>(data_ + at_), n);
        at_ += n;
        return value;
    }
    std::string rest() { return text(size_ - at_); }
    bool empty() const { return at_ == size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

} // namespace fuzz
