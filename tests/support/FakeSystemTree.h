#pragma once

#include "links/ParportDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

// A directory tree laid out like / for the parallel ports (the kernel's files under proc and
// the device files under dev), in a fresh temporary folder named after the running GoogleTest
// test, removed after.
class FakeSystemTree {
public:
    FakeSystemTree()
    {
        const auto* test = testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "demoboard-" + std::to_string(::getpid()) + "-" +
                           test->test_suite_name() + "-" + test->name();
        for (char& c : name)
            if (c == '/')
                c = '_';
        root_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "proc/sys/dev/parport/default");
        std::filesystem::create_directories(root_ / "dev");
    }
    ~FakeSystemTree() { std::filesystem::remove_all(root_); }
    FakeSystemTree(const FakeSystemTree&) = delete;
    FakeSystemTree& operator=(const FakeSystemTree&) = delete;

    // A port the kernel knows, its base-addr file's text ("888\t1912\n"), with the drivers
    // registered on it.
    void addPort(int number, const std::string& baseAddr,
                 const std::vector<std::string>& devices = {})
    {
        const std::filesystem::path dir =
            root_ / "proc/sys/dev/parport" / ("parport" + std::to_string(number));
        std::filesystem::create_directories(dir / "devices");
        write(dir / "base-addr", baseAddr);
        write(dir / "devices/active", "none\n");
        for (const std::string& device : devices)
            std::filesystem::create_directories(dir / "devices" / device);
    }
    // The port's device file, dev/parportN.
    void addNode(int number) { write(node(number), ""); }
    void setIoports(const std::string& text) { write(root_ / "proc/ioports", text); }

    std::string node(int number) const
    {
        return (root_ / "dev" / ("parport" + std::to_string(number))).string();
    }
    const std::filesystem::path& path() const { return root_; }
    ParportDirectory directory() const { return ParportDirectory(root_); }

private:
    static void write(const std::filesystem::path& file, const std::string& text)
    {
        std::ofstream(file) << text;
    }
    std::filesystem::path root_;
};
