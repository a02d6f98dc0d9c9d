#pragma once

#include <string>

// Names each case of a parameterized test after its row's `name`, which says what the row
// checks: INSTANTIATE_TEST_SUITE_P(Suite, Test, testing::Values(...), caseName).
inline constexpr auto caseName = [](const auto& info) { return std::string(info.param.name); };
