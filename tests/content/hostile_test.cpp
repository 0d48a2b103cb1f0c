// Archives that try to write outside the extraction root, through links, or that are
// damaged: nothing lands outside, nothing outside changes, readable entries still arrive.
#include <sys/stat.h>
#include <unistd.h>

#include "content/sysArchive.h"
#include "content_fixture.h"

namespace {

// patch_entry(path, name, edit) calls edit(data, central, local) with the offsets of the
// named entry's central and local headers and writes the edited archive back.
const char* kPatchEntry = R"(
import struct
def patch_entry(path, target, edit):
    data = bytearray(open(path, 'rb').read())
    eocd = data.rfind(b'PK\x05\x06')
    count, = struct.unpack_from('<H', data, eocd + 10)
    pos, = struct.unpack_from('<I', data, eocd + 16)
    for _ in range(count):
        n, m, k = struct.unpack_from('<HHH', data, pos + 28)
        local, = struct.unpack_from('<I', data, pos + 42)
        if data[pos + 46:pos + 46 + n] == target:
            edit(data, pos, local)
        pos += 46 + n + m + k
    open(path, 'wb').write(data)
def set_flag(data, central, local):
    data[central + 8] |= 1
    data[local + 6] |= 1
def wrong_crc(data, central, local):
    data[central + 16] ^= 0xFF
    data[local + 14] ^= 0xFF
)";

// Entry data of the three-entry archive the damage tests start from.
const char* kThreeEntries = R"(
import random
random.seed(7)
blob = bytes(random.choice(b'abcdefgh') for _ in range(100000))
put('vortex_data/a.bin', blob)
put('vortex_data/b.bin', blob[::-1])
put('vortex_data/c.bin', b'last entry')
)";

// The bounds leave about 17 hours before and 39 hours after 2021-06-15 12:34:56 UTC. DOS times
// carry no zone and are read as local time, so the window has to hold that wall clock in whatever
// zone the test machine uses.
constexpr time_t kArchiveTimeLowerBound = 1623700000;  // 2021-06-14, before put()'s date
constexpr time_t kArchiveTimeUpperBound = 1623900000;  // 2021-06-17, after it

// Looks at the write time only. A file whose times were never set carries the moment of the test
// run, far past the upper bound, so this tells a finished entry from one that was merely created.
bool HasArchiveTime(const struct stat& st) {
  return st.st_mtim.tv_sec > kArchiveTimeLowerBound && st.st_mtim.tv_sec < kArchiveTimeUpperBound;
}

}  // namespace

// Adds one check to the shared fixture: the whole temporary folder, not just the extraction root,
// is listed and compared with what may be there. A test using it must keep its archive, script and
// bystander files under the names accepted below.
class HostileTest : public ContentTest {
protected:
  // Everything below Tmp() must be the archive's own files or lie inside the root.
  void ExpectNothingOutside(const fs::path& root) {
    // Relative to Tmp() so it compares directly with Listing()'s names, for example "outer/root".
    const std::string inside = fs::relative(root, Tmp()).string();
    for (const std::string& name : Listing(Tmp())) {
      // rfind(x, 0) == 0 is a prefix test. The slash added to each prefix keeps a sibling such as
      // "root2" from passing as "root", and the last condition admits the parents of a nested
      // root: "outer" passes because "outer/root" begins with "outer/".
      const bool allowed = name == "a.zip" || name == "make_zip.py" || name == "outside" ||
                           name.rfind("outside/", 0) == 0 || name == inside ||
                           name.rfind(inside + "/", 0) == 0 || inside.rfind(name + "/", 0) == 0;
      EXPECT_TRUE(allowed) << "written outside the root: " << name;
    }
  }
};

// Each entry stores its expected place as its data, so a file that lands under the wrong name is
// noticed as well as one that is absent. Names that reduce to nothing have no expected place and
// store 'never'.
TEST_F(HostileTest, NamesThatClimbOrAreAbsoluteStayBelowTheRoot) {
  // Two levels below Tmp(), so each climb tried here would land where the test looks.
  const fs::path root = Tmp() / "outer/root";
  fs::create_directories(root);
  // Past the 260-unit limit on entry names, so this entry must be skipped without stopping the
  // rest.
  const std::string longName(300, 'n');
  // Backslashes are escaped twice, once for C++ and once for Python: four here are one in the
  // archive. Both separators must count when climbing, so d/..\..\e/b5 drops d, ignores the second
  // climb at the root and ends as e/b5.
  PythonZip(Tmp() / "a.zip",
            "for name, where in [\n"
            "    ('C:\\\\temp\\\\x', 'temp/x'), ('/abs/x', 'abs/x'), ('a/../../b1', 'b1'),\n"
            "    ('../b2', 'b2'), ('..\\\\..\\\\b3', 'b3'), ('C:/../../b4', 'b4'),\n"
            "    ('d/..\\\\..\\\\e/b5', 'e/b5'), ('//\\\\/b6', 'b6'), ('q/..', None),\n"
            "    ('q/../..', None), ('..', None), ('" +
                longName +
                "', None)]:\n"
                "    put(name, (where or 'never').encode())\n");
  sysArchive::Extract(Tmp() / "a.zip", root);

  for (const char* where : {"temp/x", "abs/x", "b1", "b2", "b3", "b4", "e/b5", "b6"}) {
    EXPECT_EQ(ReadFile(root / where), where);
  }
  // The exact set also shows that no folder is made for a component that is later cancelled:
  // neither "d" nor "q" appears.
  EXPECT_EQ(Listing(root), (std::set<std::string>{"temp", "temp/x", "abs", "abs/x", "b1", "b2",
                                                  "b3", "b4", "e", "e/b5", "b6"}));
  ExpectNothingOutside(root);
}

// Covers links already in the tree and a link carried by the archive. A link among the parents
// blocks the entry, while one at the entry's own name gives way to a new file; the last entry
// shows that blocked ones do not end the extraction.
TEST_F(HostileTest, LinksAreNeverCreatedNorFollowed) {
  const fs::path root = Tmp() / "root";
  const fs::path outside = Tmp() / "outside";
  fs::create_directories(root / "vortex_data");
  WriteFile(outside / "secret.txt", "secret");
  WriteFile(outside / "hard_secret.txt", "hard secret");
  // Left in the tree by someone else: a folder link, a file link and a hard link.
  fs::create_directory_symlink(outside, root / "vortex_data/shaders");
  fs::create_symlink(outside / "secret.txt", root / "vortex_data/stale.txt");
  // A hard link looks like a regular file, so a check for symbolic links cannot spot it. Opening
  // it for writing would change hard_secret.txt through the shared inode.
  fs::create_hard_link(outside / "hard_secret.txt", root / "vortex_data/hard.txt");

  // Mode 0o120777 in the upper 16 bits with system 3 marks a Unix symbolic link, whose data is its
  // target. The next entry needs 'evil' as a folder and would reach the outside folder if that
  // link had been created.
  PythonZip(Tmp() / "a.zip",
            "put('vortex_data/shaders/x.cso', b'through a folder link')\n"
            "put('vortex_data/stale.txt', b'fresh')\n"
            "put('vortex_data/hard.txt', b'fresh too')\n"
            "put('vortex_data/evil', '" +
                outside.string() +
                "'.encode(), attr=0o120777 << 16, system=3)\n"
                "put('vortex_data/evil/pwned.txt', b'through an archive link')\n"
                "put('vortex_data/after.txt', b'still extracted')\n");
  sysArchive::Extract(Tmp() / "a.zip", root);

  const fs::path data = root / "vortex_data";
  EXPECT_TRUE(S_ISLNK(LStat(data / "shaders").st_mode)) << "a link in a parent is left alone";
  EXPECT_TRUE(S_ISREG(LStat(data / "stale.txt").st_mode)) << "a link at the target is replaced";
  EXPECT_EQ(ReadFile(data / "stale.txt"), "fresh");
  EXPECT_EQ(ReadFile(data / "hard.txt"), "fresh too");
  // A count of one means the old name was removed and a new file created, not the shared one
  // truncated.
  EXPECT_EQ(LStat(data / "hard.txt").st_nlink, 1u);
  EXPECT_TRUE(S_ISREG(LStat(data / "evil").st_mode)) << "a link entry becomes a plain file";
  EXPECT_EQ(ReadFile(data / "evil"), outside.string());
  EXPECT_EQ(ReadFile(data / "after.txt"), "still extracted");

  // Checked separately because ExpectNothingOutside() accepts any name below "outside".
  EXPECT_EQ(Listing(outside), (std::set<std::string>{"secret.txt", "hard_secret.txt"}));
  EXPECT_EQ(ReadFile(outside / "secret.txt"), "secret");
  EXPECT_EQ(ReadFile(outside / "hard_secret.txt"), "hard secret");
  ExpectNothingOutside(root);
}

// Damage is confined to the middle entry, so a.bin shows that work done before it is kept and
// c.bin that the loop goes on after it.
TEST_F(HostileTest, DamagedEntriesEndEarlyAndTheOthersStillArrive) {
  struct Damage {
    const char* what;
    const char* script;  // runs once the archive is written; `path` is its name
  };
  // In the first case 30 is the fixed size of a local header; adding the name length and 200 puts
  // the 64 overwritten bytes well inside the compressed stream, leaving the headers intact.
  const Damage cases[] = {
      {"deflate stream of b.bin overwritten",
       "info = zipfile.ZipFile(path).getinfo('vortex_data/b.bin')\n"
       "data = bytearray(open(path, 'rb').read())\n"
       "start = info.header_offset + 30 + len(info.filename) + 200\n"
       "data[start:start + 64] = bytes(range(64))\n"
       "open(path, 'wb').write(data)\n"},
      {"b.bin marked password protected", "patch_entry(path, b'vortex_data/b.bin', set_flag)\n"},
      {"b.bin's checksum not matching its data",
       "patch_entry(path, b'vortex_data/b.bin', wrong_crc)\n"},
      {"b.bin's local header pointing past the end",
       "info = zipfile.ZipFile(path).getinfo('vortex_data/b.bin')\n"
       "data = bytearray(open(path, 'rb').read())\n"
       "data[info.header_offset:info.header_offset + 4] = b'XXXX'\n"
       "open(path, 'wb').write(data)\n"},
  };
  for (const Damage& damage : cases) {
    SCOPED_TRACE(damage.what);
    const fs::path root = Tmp() / "root";
    // Starting from an empty root keeps files of the previous case from satisfying the checks of
    // this one.
    fs::remove_all(root);
    fs::create_directories(root);
    // The patch helpers stand before the entries because the damage script, run after the archive
    // is closed, calls them by name.
    PythonZip(Tmp() / "a.zip", std::string(kPatchEntry) + kThreeEntries, damage.script);
    sysArchive::Extract(Tmp() / "a.zip", root);

    const fs::path data = root / "vortex_data";
    EXPECT_EQ(ReadFile(data / "a.bin").size(), 100000u);
    EXPECT_EQ(ReadFile(data / "c.bin"), "last entry");
    EXPECT_TRUE(HasArchiveTime(LStat(data / "a.bin")));
    EXPECT_TRUE(HasArchiveTime(LStat(data / "c.bin")));
    // The damaged entry's file is created first and keeps whatever was written before
    // the failure, without the entry's times.
    ASSERT_TRUE(fs::is_regular_file(data / "b.bin"));
    // An upper bound, since how much is written before the failure depends on the kind of damage.
    EXPECT_LE(ReadFile(data / "b.bin").size(), 100000u);
    EXPECT_FALSE(HasArchiveTime(LStat(data / "b.bin")));
  }
}

// Without a readable directory there is no entry to start from, so Open() must fail and Extract()
// must leave the root as it was, without even a folder.
TEST_F(HostileTest, MissingTruncatedOrForeignArchivesExtractNothing) {
  PythonZip(Tmp() / "a.zip", kThreeEntries);
  const std::string whole = ReadFile(Tmp() / "a.zip");
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file at all
  };
  // Cutting 5 bytes leaves the 22-byte end record incomplete, although its signature and the whole
  // directory are still there.
  const Case cases[] = {
      {"missing", ""},
      {"cut before the central directory", whole.substr(0, whole.size() / 2)},
      {"cut inside the end record", whole.substr(0, whole.size() - 5)},
      {"not an archive", std::string(5000, 'Z')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path root = Tmp() / "root";
    const fs::path archive = Tmp() / "damaged.zip";
    fs::remove_all(root);
    // The "missing" case depends on no file being here; removing a path that does not exist is not
    // an error.
    fs::remove(archive);
    fs::create_directories(root);
    if (!c.bytes.empty()) WriteFile(archive, c.bytes);

    sysArchive reader;
    EXPECT_FALSE(reader.Open(archive, root));
    // A failed Open() must leave no count behind that a caller could loop over.
    EXPECT_EQ(reader.Count(), 0u);
    sysArchive::Extract(archive, root);
    EXPECT_TRUE(fs::is_empty(root));
  }
}

// The announced count cannot be used as the only loop limit: counting to 2^62 would never finish,
// so extraction has to stop when the directory runs out.
TEST_F(HostileTest, DirectoryAnnouncingMoreEntriesThanItHoldsStillEnds) {
  // The end records are rewritten in the 64-bit form, announcing 2^62 entries for a
  // directory that holds three.
  const char* announceMore = R"(
import struct
data = bytearray(open(path, 'rb').read())
eocd = data.rfind(b'PK\x05\x06')
size, offset = struct.unpack_from('<II', data, eocd + 12)
count = 1 << 62
del data[eocd:]
record = len(data)
data += struct.pack('<IQHHIIQQQQ', 0x06064b50, 44, 45, 45, 0, 0, count, count, size, offset)
data += struct.pack('<IIQI', 0x07064b50, 0, record, 1)
data += struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0)
open(path, 'wb').write(data)
)";
  // The new records replace the old end record at the same offset, so the directory's size and
  // position stay valid. The 0xFFFF and 0xFFFFFFFF values in the short record send the reader to
  // the 64-bit one for the real numbers.
  PythonZip(Tmp() / "a.zip", kThreeEntries, announceMore);
  const fs::path root = Tmp() / "root";
  fs::create_directories(root);

  sysArchive reader;
  ASSERT_TRUE(reader.Open(Tmp() / "a.zip", root));
  // Count() reports the announced number as it stands, not the three entries present.
  EXPECT_EQ(reader.Count(), uint64_t{1} << 62);
  reader.Close();
  sysArchive::Extract(Tmp() / "a.zip", root);

  EXPECT_EQ(Listing(root), (std::set<std::string>{"vortex_data", "vortex_data/a.bin",
                                                  "vortex_data/b.bin", "vortex_data/c.bin"}));
  EXPECT_EQ(ReadFile(root / "vortex_data/c.bin"), "last entry");
}
