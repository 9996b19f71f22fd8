#include "soundkernel/libshared/uWorkFile.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

void Put(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
std::string Get(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(WorkFile, SameFileSeesThroughSpellings) {
    Put("one.wav", "1");
    Put("two.wav", "2");
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    const std::string dir = cwd;
    EXPECT_TRUE(vl::SameFile("one.wav", dir + "\\ONE.WAV"));
    EXPECT_TRUE(vl::SameFile("one.wav", ".\\sub\\..\\one.wav"));
    EXPECT_FALSE(vl::SameFile("one.wav", "two.wav"));
    EXPECT_FALSE(vl::SameFile("one.wav", "missing.wav"));
    EXPECT_EQ(vl::FolderOf("C:\\a\\b.wav"), "C:\\a\\");
    EXPECT_EQ(vl::FolderOf("b.wav"), "");
}

TEST(WorkFile, DiscardedUnlessMovedOntoTheTarget) {
    std::string left;
    {
        vl::TWorkFile w;
        ASSERT_TRUE(w.CreateBeside("target.wav"));
        left = w.Path();
        EXPECT_TRUE(Exists(left));
    }
    EXPECT_FALSE(Exists(left));

    Put("target.wav", "old");
    vl::TWorkFile a, b;
    ASSERT_TRUE(a.CreateBeside("target.wav"));
    ASSERT_TRUE(b.CreateBeside("target.wav"));
    EXPECT_NE(a.Path(), b.Path());
    Put(a.Path(), "new");
    const std::string moved = a.Path();
    ASSERT_TRUE(a.MoveOnto("target.wav"));
    EXPECT_EQ(Get("target.wav"), "new");
    EXPECT_FALSE(Exists(moved));
    EXPECT_FALSE(a.Exists());
    EXPECT_FALSE(vl::TWorkFile().CreateBeside("no-such-folder\\x.wav"));
}

}  // namespace
