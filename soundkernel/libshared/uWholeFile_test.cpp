// Whole writes on a small disk of the test's own (a tmpfs): a copy, a
// write and a move that do not fit leave the target as it was and no work
// file; one that fits lands whole.
#include "soundkernel/libshared/uWholeFile.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "soundkernel/libshared/testing/HostProgram.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/uVar.h"

namespace {

using namespace vl::test;

// The fixture builds a small disk of its own for each test. It puts the 60000-byte source outside
// that disk, so a move to it cannot be a rename and must copy.
class WholeFile : public ::testing::Test {
protected:
    void SetUp() override {
        disk_ = std::make_unique<TestDisk>(Here("small"), 128);
        ASSERT_TRUE(disk_->Mounted()) << disk_->Error();
        small_ = Here("small") + "\\";
        big_ = std::string(60000, 'n');
        // Each byte is i * 31 cut to a char, so a shifted or missing byte changes the content and
        // a cut or misplaced copy cannot compare equal to big_.
        for (size_t i = 0; i < big_.size(); ++i) big_[i] = char(i * 31);
        WriteText(Here("source.bin"), big_);
    }
    // Resetting disk_ here ends the small disk after each test, so the next SetUp starts on a
    // fresh one.
    void TearDown() override { disk_.reset(); }
    // Files on the small disk but the filler.
    int Files() { return CountFiles(small_ + "*") - 2 - (Exists(small_ + "filler.bin") ? 1 : 0); }

    std::unique_ptr<TestDisk> disk_;
    std::string small_, big_;
};

TEST_F(WholeFile, WhatDoesNotFitLeavesTheTargetAsItWas) {
    WriteText(small_ + "old.bin", "what it held");
    // The filler takes up the small disk so that none of the 60000-byte writes below can fit; only
    // the failure path is exercised.
    ASSERT_TRUE(FillDisk(small_ + "filler.bin", 8192));
    struct Case {
        const char* what;
        std::function<vl::TWholeResult(const std::string&)> write;
    } cases[] = {
        {"copy replacing", [&](const std::string& t) { return vl::CopyFileWhole(Here("source.bin"), t, vl::TExisting::Replace); }},
        {"write replacing", [&](const std::string& t) { return vl::WriteFileWhole(t, big_.data(), big_.size(), vl::TExisting::Replace); }},
        {"copy to a new name", [&](const std::string&) { return vl::CopyFileWhole(Here("source.bin"), small_ + "new.bin", vl::TExisting::Keep); }},
        {"move from another disk", [&](const std::string&) { return vl::MoveFileWhole(Here("source.bin"), small_ + "new.bin"); }},
    };
    for (const Case& c : cases) {
        // Each case is handed old.bin, but the last two write to new.bin instead. For those, the
        // check on old.bin shows that a failed write to another name leaves a neighbour untouched.
        vl::TWholeResult r = c.write(small_ + "old.bin");
        EXPECT_FALSE(r.Ok()) << c.what;
        EXPECT_TRUE(vl::IsNoRoomError(r.error)) << c.what << ": " << r.error;
        EXPECT_FALSE(r.sourceFailed) << c.what;
        EXPECT_EQ(ReadText(small_ + "old.bin"), "what it held") << c.what;
        // One file means only old.bin: neither a partial new.bin nor a "~vl" work file may survive
        // a failure.
        EXPECT_EQ(Files(), 1) << c.what << ": a cut copy or a work file is left";
        // For the move this proves the source is not deleted when its copy could not be placed.
        EXPECT_EQ(ReadText(Here("source.bin")), big_) << c.what;
    }
}

TEST_F(WholeFile, WhatFitsLandsWholeAndKeepNeverReplaces) {
    WriteText(small_ + "old.bin", "what it held");
    // With Keep, both copy and move must refuse an existing target with ERROR_FILE_EXISTS and
    // leave its content as it was.
    vl::TWholeResult r = vl::CopyFileWhole(Here("source.bin"), small_ + "old.bin", vl::TExisting::Keep);
    EXPECT_EQ(r.error, DWORD(ERROR_FILE_EXISTS));
    r = vl::MoveFileWhole(Here("source.bin"), small_ + "old.bin");
    EXPECT_EQ(r.error, DWORD(ERROR_FILE_EXISTS));
    EXPECT_EQ(ReadText(small_ + "old.bin"), "what it held");

    EXPECT_TRUE(vl::CopyFileWhole(Here("source.bin"), small_ + "old.bin", vl::TExisting::Replace).Ok());
    EXPECT_EQ(ReadText(small_ + "old.bin"), big_);
    EXPECT_TRUE(vl::MoveFileWhole(Here("source.bin"), small_ + "moved.bin").Ok());
    EXPECT_EQ(ReadText(small_ + "moved.bin"), big_);
    // The move crossed disks, so the source is gone only because the whole copy was placed first.
    EXPECT_FALSE(Exists(Here("source.bin")));
    // Two files, old.bin and moved.bin, so neither successful write left a work file behind.
    EXPECT_EQ(Files(), 2);

    // A source that cannot be read is reported as sourceFailed, and no target is created for it.
    r = vl::CopyFileWhole(Here("missing.bin"), small_ + "x.bin", vl::TExisting::Keep);
    EXPECT_TRUE(r.sourceFailed);
    EXPECT_FALSE(Exists(small_ + "x.bin"));
}

}  // namespace
