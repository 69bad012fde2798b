#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

//! Makes a fresh scratch folder the current one for the object's life, for what a program does
//! with a name without a folder.
class InScratchFolder {
public:
    explicit InScratchFolder(const std::string& name)
        : previous_(std::filesystem::current_path()),
          folder_(std::filesystem::path(::testing::TempDir()) / name) {
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        std::filesystem::current_path(folder_);
    }
    ~InScratchFolder() {
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }
    InScratchFolder(const InScratchFolder&) = delete;
    InScratchFolder& operator=(const InScratchFolder&) = delete;

private:
    std::filesystem::path previous_;
    std::filesystem::path folder_;
};
