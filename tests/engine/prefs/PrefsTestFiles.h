#pragma once
// A fresh file path per test under the test process's temporary data home.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace prefs_test {

inline std::filesystem::path TestFile(const std::string& name) {
    const char* home = std::getenv("XDG_DATA_HOME");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string folder = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : folder)
        if (c == '/') c = '_';
    return std::filesystem::path(home != nullptr ? home : "/tmp") / "prefs-tests" / folder / name;
}

}  // namespace prefs_test
