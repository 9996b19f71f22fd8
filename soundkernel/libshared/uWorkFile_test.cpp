/*
 * These tests check that SameFile recognises one file under different spellings, and that a
 * TWorkFile is deleted unless it is moved onto its target.
 */
#include "soundkernel/libshared/uWorkFile.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "soundkernel/libshared/testing/TestFiles.h"

namespace {

using namespace vl::test;

TEST(WorkFile, SameFileSeesThroughSpellings) {
    WriteText("one.wav", "1");
    WriteText("two.wav", "2");
    char cwd[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, cwd);
    const std::string dir = cwd;
    // A case-changed absolute path and a path through a non-existent "sub\.." both match, because
    // the full-path comparison settles them.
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
    // Leaving the scope runs the destructor, which deletes the unmoved work file.
    EXPECT_FALSE(Exists(left));

    WriteText("target.wav", "old");
    vl::TWorkFile a, b;
    ASSERT_TRUE(a.CreateBeside("target.wav"));
    ASSERT_TRUE(b.CreateBeside("target.wav"));
    // Two work files beside one target get different names.
    EXPECT_NE(a.Path(), b.Path());
    WriteText(a.Path(), "new");
    const std::string moved = a.Path();
    ASSERT_TRUE(a.MoveOnto("target.wav"));
    EXPECT_EQ(ReadText("target.wav"), "new");
    EXPECT_FALSE(Exists(moved));
    EXPECT_FALSE(a.Exists());
    // CreateBeside fails when the folder is missing.
    EXPECT_FALSE(vl::TWorkFile().CreateBeside("no-such-folder\\x.wav"));
}

}  // namespace
