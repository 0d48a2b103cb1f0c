// The content path rule and the removal of the unpacked content at shutdown: exactly what
// this process's extraction wrote goes, and nothing of the user's.
#include <sys/stat.h>

#include "content/sysArchive.h"
#include "content/sysContentPath.h"
#include "content_fixture.h"

namespace {

// A small content archive: a folder entry, files in the content folder and below it,
// one read-only.
const char* kContent = R"(
put('vortex_data/', b'', attr=0x10)
put('vortex_data/blur_PS.cso', b'shader')
put('vortex_data/moontide.mp3', b'music')
put('vortex_data/maps/ro.dds', b'cube', attr=0x01)
put('vortex_data/empty/', b'', attr=0x10)
)";

class ContentFolderTest : public ContentTest {
protected:
  void SetUp() override {
    ContentTest::SetUp();
    m_run = Tmp() / "run";
    m_outside = Tmp() / "outside";
    fs::create_directories(m_run);
    WriteFile(m_outside / "keep.txt", "the user's file");
    PythonZip(Tmp() / "demo.dat", kContent);
    m_previous = fs::current_path();
    fs::current_path(m_run);
  }
  void TearDown() override {
    fs::current_path(m_previous);
    ContentTest::TearDown();
  }

  void ExtractHere() { sysArchive::Extract(Tmp() / "demo.dat", m_run); }
  fs::path Data() const { return m_run / "vortex_data"; }
  void ExpectOutsideUntouched() const {
    EXPECT_EQ(Listing(m_outside), (std::set<std::string>{"keep.txt"}));
    EXPECT_EQ(ReadFile(m_outside / "keep.txt"), "the user's file");
  }

  fs::path m_run;
  fs::path m_outside;
  fs::path m_previous;
};

}  // namespace

TEST_F(ContentFolderTest, PathIsTheFolderPrefixWithThisPlatformsSeparator) {
  EXPECT_EQ(sysContentPath(), L"vortex_data/");
  EXPECT_EQ(sysContentPath() + L"sun.c4e", L"vortex_data/sun.c4e");
}

TEST_F(ContentFolderTest, AFreshRunLeavesNothingBehindAndASecondRemovalIsHarmless) {
  ExtractHere();
  ASSERT_EQ(ReadFile(Data() / "maps/ro.dds"), "cube");
  ASSERT_TRUE(fs::is_directory(Data() / "empty"));
  sysRemoveContentFolder();
  EXPECT_TRUE(fs::is_empty(m_run)) << "left: " << *Listing(m_run).begin();
  sysRemoveContentFolder();
  EXPECT_TRUE(fs::is_empty(m_run));
}

// A content folder that already holds the user's notes, a stale file of an earlier run and
// links: the stale file is refreshed and then removed, the notes and the links stay (the
// one standing at an entry's name was replaced by the entry), and nothing outside changes.
TEST_F(ContentFolderTest, AFolderWithTheUsersFilesKeepsThem) {
  WriteFile(Data() / "notes.txt", "the user's notes");
  WriteFile(Data() / "maps/mine.png", "the user's picture");
  WriteFile(Data() / "blur_PS.cso", "stale bytes of an older run");
  fs::create_symlink(m_outside / "keep.txt", Data() / "moontide.mp3");
  fs::create_directory_symlink(m_outside, Data() / "linked");
  ExtractHere();
  EXPECT_EQ(ReadFile(Data() / "blur_PS.cso"), "shader");
  sysRemoveContentFolder();
  EXPECT_EQ(Listing(Data()), (std::set<std::string>{"notes.txt", "maps", "maps/mine.png", "linked"}));
  EXPECT_EQ(ReadFile(Data() / "notes.txt"), "the user's notes");
  EXPECT_EQ(ReadFile(Data() / "maps/mine.png"), "the user's picture");
  ExpectOutsideUntouched();
}

// A file put in place of one the run wrote (saved over it, or a folder made there) is no
// longer the run's: it stays, and so do the folders holding it.
TEST_F(ContentFolderTest, WhatTookTheNameOfAWrittenFileStays) {
  ExtractHere();
  fs::remove(Data() / "moontide.mp3");
  WriteFile(Data() / "moontide.mp3", "the user's own song");
  fs::remove(Data() / "maps/ro.dds");
  fs::create_directory_symlink(m_outside, Data() / "maps/ro.dds");
  sysRemoveContentFolder();
  EXPECT_EQ(Listing(Data()), (std::set<std::string>{"moontide.mp3", "maps", "maps/ro.dds"}));
  EXPECT_EQ(ReadFile(Data() / "moontide.mp3"), "the user's own song");
  ExpectOutsideUntouched();
}

// Nothing unpacked (a cancelled dialog, or the content folder is a link the extraction
// refuses to write through): nothing is removed, the link included.
TEST_F(ContentFolderTest, WithoutAnExtractionNothingIsRemoved) {
  WriteFile(Data() / "notes.txt", "the user's notes");
  sysRemoveContentFolder();
  EXPECT_EQ(ReadFile(Data() / "notes.txt"), "the user's notes");

  fs::remove_all(Data());
  fs::create_directory_symlink(m_outside, Data());
  ExtractHere();
  sysRemoveContentFolder();
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Data())));
  ExpectOutsideUntouched();
}
