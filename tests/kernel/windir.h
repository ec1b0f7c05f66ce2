// A fresh, private Windows directory for one test, over a kernel made afresh
// (no failure armed, no warning said yet, the default lock wait).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <vector>
#include <string>

#include <gtest/gtest.h>

#include "platform/kernel/kernel.h"

class WindowsDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        nubo::KernelReset();
        char tmpl[] = "/tmp/nubo-windir-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        setenv("NUBO_WINDIR", dir_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("NUBO_WINDIR");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        nubo::KernelReset();
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    void WriteFile(const std::string& name, const std::string& bytes) const {
        std::ofstream f(Path(name), std::ios::binary | std::ios::trunc);
        f << bytes;
    }

    std::string ReadFile(const std::string& name) const {
        std::ifstream f(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    // Names of everything in the directory, sorted.
    std::string Listing() const {
        std::vector<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        std::string s;
        for (auto& n : names) s += n + " ";
        return s;
    }

    std::string dir_;
};
