// Archives found by fuzzing the extraction: entry names that carry a 0 byte. The system
// calls read a name only up to its first 0 byte, so "..\0x" passed every ".." check as a
// plain name and then climbed out of the root.
#include <string>
#include <vector>

#include "content/sysArchive.h"
#include "content/sysSafeTree.h"
#include "tests/content/content_fixture.h"

namespace {

class ArchiveRegressionTest : public ContentTest {};

TEST_F(ArchiveRegressionTest, NamesWithAZeroByteStayBelowTheRoot) {
  // Two levels below Tmp(), so each climb tried here would land where the test looks.
  const fs::path root = Tmp() / "outer/root";
  fs::create_directories(root);
  // Written with a '#' where the 0 byte goes (the writer cuts names at a 0 byte), then
  // patched in the local headers and the central directory alike.
  PythonZip(Tmp() / "a.zip",
            "put('..#x/climbed.txt', b'never')\n"
            "put('vortex_data/..#/..#/up.txt', b'never')\n"
            "put('vortex_data/name#tail.txt', b'never')\n"
            "put('vortex_data/..#', b'never', attr=0x10)\n"
            "put('vortex_data/kept.txt', b'kept')\n",
            "data = open(path, 'rb').read().replace(b'#', b'\\0')\n"
            "open(path, 'wb').write(data)\n");
  sysArchive::Extract(Tmp() / "a.zip", root);

  EXPECT_EQ(ReadFile(root / "vortex_data/kept.txt"), "kept");
  EXPECT_EQ(Listing(root), (std::set<std::string>{"vortex_data", "vortex_data/kept.txt"}));
  EXPECT_EQ(Listing(Tmp()), (std::set<std::string>{"a.zip", "make_zip.py", "outer", "outer/root",
                                                   "outer/root/vortex_data", "outer/root/vortex_data/kept.txt"}));
}

TEST_F(ArchiveRegressionTest, TreeCallsRefuseComponentsWithAZeroByte) {
  const fs::path root = Tmp() / "root";
  fs::create_directories(root / "inside");
  const sysFd base = sysOpenRoot(root.string());
  ASSERT_TRUE(base.Valid());
  const std::string climb("..\0x", 4), plain("in\0side", 7);

  EXPECT_FALSE(sysOpenFolders(base.Get(), {"inside", climb, "escaped"}).Valid());
  EXPECT_FALSE(sysOpenFolders(base.Get(), {plain}).Valid());
  EXPECT_FALSE(sysCreateFile(base.Get(), climb).Valid());
  EXPECT_FALSE(sysCreateFile(base.Get(), plain).Valid());
  EXPECT_TRUE(sysOpenFolders(base.Get(), {"inside", "new"}).Valid());
  EXPECT_EQ(Listing(Tmp()), (std::set<std::string>{"root", "root/inside", "root/inside/new"}));
}

}  // namespace
