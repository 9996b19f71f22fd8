// Folders of a test below its own folder, emptied of what an earlier run of
// the test left there.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "soundkernel/libshared/testing/TestFiles.h"

namespace vl::test {

// Deletes the files (not the folders) in dir (with a trailing backslash).
inline void RemoveFilesIn(const std::string& dir) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dir + "*.*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((dir + found.cFileName).c_str());
    while (FindNextFileA(h, &found));
    FindClose(h);
}

// The folder name below the test's folder, created when missing and without
// files; the path has no trailing backslash.
inline std::string FreshFolder(const std::string& name) {
    const std::string folder = Here(name);
    CreateDirectoryA(folder.c_str(), nullptr);
    RemoveFilesIn(folder + "\\");
    return folder;
}

// The name of the test that runs now (a folder name of its own).
inline std::string CurrentTestName() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }

}  // namespace vl::test
