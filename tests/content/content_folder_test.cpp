// The content path rule and the deletion of the content folder at shutdown.
#include <sys/stat.h>

#include "content/sysContentPath.h"
#include "content_fixture.h"

using ContentFolderTest = ContentTest;

TEST_F(ContentFolderTest, PathIsTheFolderPrefixWithThisPlatformsSeparator) {
  EXPECT_EQ(sysContentPath(), L"vortex_data/");
  EXPECT_EQ(sysContentPath() + L"sun.c4e", L"vortex_data/sun.c4e");
}

TEST_F(ContentFolderTest, RemovalDeletesLinksButNeverWhatTheyPointTo) {
  const fs::path run = Tmp() / "run";
  const fs::path outside = Tmp() / "outside";
  WriteFile(outside / "keep/file.txt", "keep");
  WriteFile(run / "vortex_data/shaders/x.cso", "x");
  WriteFile(run / "vortex_data/ro.txt", "ro");
  ::chmod((run / "vortex_data/ro.txt").c_str(), 0444);
  fs::create_directory_symlink(outside / "keep", run / "vortex_data/shaders/to_folder");
  fs::create_symlink(outside / "keep/file.txt", run / "vortex_data/to_file");

  const fs::path previous = fs::current_path();
  fs::current_path(run);
  sysRemoveContentFolder();
  EXPECT_FALSE(fs::exists(fs::symlink_status("vortex_data")));
  // The folder itself being a link: the link goes, the folder it names stays.
  fs::create_directory_symlink(outside, "vortex_data");
  sysRemoveContentFolder();
  EXPECT_FALSE(fs::exists(fs::symlink_status("vortex_data")));
  // Nothing there: silently nothing.
  sysRemoveContentFolder();
  fs::current_path(previous);

  EXPECT_EQ(ReadFile(outside / "keep/file.txt"), "keep");
  EXPECT_EQ(Listing(outside), (std::set<std::string>{"keep", "keep/file.txt"}));
}
