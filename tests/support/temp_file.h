// A file name in the tests' temporary folder that no other run of the same test shares: test runs
// of two builds, or a developer's beside a CI run, may overlap on one machine, and a program that
// opens a shared name afresh would cut another's file short.
#pragma once

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

// `stem`-<this process's id>`suffix` in the tests' temporary folder.
inline std::string temp_file_path(const std::string& stem, const std::string& suffix) {
    return testing::TempDir() + stem + "-" + std::to_string(getpid()) + suffix;
}
