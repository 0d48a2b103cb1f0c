// The deterministic archive writer: same files give the same bytes, other readers accept
// the result, and it round-trips through our own extraction.
#include <fcntl.h>
#include <sys/stat.h>

#include "content/sysArchive.h"
#include "content/sysArchiveWriter.h"
#include "content_fixture.h"

namespace {

const char* const kNames[] = {"sun.c4e", "shaders/x.cso", "empty.txt", "sub/deep/\xC3\xBC.png"};

std::string Contents(const std::string& name) {
  if (name == "empty.txt") return "";
  std::string data = "contents of " + name + "\n";
  // Big enough for several chunks on both sides.
  if (name == "shaders/x.cso") {
    for (int i = 0; i < 50000; ++i) data += static_cast<char>((i * 7919) >> 3);
  }
  return data;
}

}  // namespace

using ArchiveWriterTest = ContentTest;

TEST_F(ArchiveWriterTest, SameFilesGiveTheSameBytesAndRoundTrip) {
  // Two copies of the folder, written in opposite orders and at different times.
  const fs::path first = Tmp() / "first";
  const fs::path second = Tmp() / "second";
  for (const char* name : kNames) WriteFile(first / name, Contents(name));
  for (auto it = std::rbegin(kNames); it != std::rend(kNames); ++it) {
    WriteFile(second / *it, Contents(*it));
  }
  const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (second / "sun.c4e").c_str(), old, 0), 0);

  std::string error;
  ASSERT_TRUE(sysPackContentFolder(Tmp() / "a.zip", first, error)) << error;
  ASSERT_TRUE(sysPackContentFolder(Tmp() / "b.zip", second, error)) << error;
  EXPECT_EQ(ReadFile(Tmp() / "a.zip"), ReadFile(Tmp() / "b.zip"));
  EXPECT_FALSE(fs::exists(Tmp() / "a.zip.partial"));

  // Readers that are not ours accept it and see the entries sorted under vortex_data/.
  Run(Tmp(), "unzip -tqq a.zip");
  Run(Tmp(), "python3 -c \"import zipfile, sys; z = zipfile.ZipFile('a.zip'); "
             "assert z.testzip() is None; "
             "names = [i.filename for i in z.infolist()]; "
             "assert names == sorted(names) and len(names) == 4, names; "
             "assert all(n.startswith('vortex_data/') for n in names), names\"");

  const fs::path root = Tmp() / "root";
  fs::create_directories(root);
  sysArchive::Extract(Tmp() / "a.zip", root);
  for (const char* name : kNames) {
    const fs::path path = root / "vortex_data" / name;
    EXPECT_EQ(LStat(path).st_mtim.tv_sec, sysDosTimeToUnix(kPackedDosTime)) << name;
    EXPECT_NE(LStat(path).st_mode & 0200, 0u) << name;
    EXPECT_EQ(ReadFile(path), Contents(name)) << name;
  }
}

TEST_F(ArchiveWriterTest, LinksInTheFolderAreAnErrorAndLeaveNoArchive) {
  const fs::path folder = Tmp() / "content";
  WriteFile(folder / "sun.c4e", "scene");
  WriteFile(Tmp() / "elsewhere.txt", "not content");
  fs::create_symlink(Tmp() / "elsewhere.txt", folder / "link.txt");

  std::string error;
  EXPECT_FALSE(sysPackContentFolder(Tmp() / "a.zip", folder, error));
  EXPECT_NE(error.find("link.txt"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(Tmp() / "a.zip"));
  EXPECT_FALSE(fs::exists(Tmp() / "a.zip.partial"));
}
