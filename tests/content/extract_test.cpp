// Extraction of archives made by real writers: Info-ZIP zip on this Unix host (Unix
// attributes, extended timestamps) and Python's zipfile posing as a DOS host (attribute
// byte, directory entries, DOS local times).
#include <fcntl.h>
#include <sys/stat.h>
#include <ctime>

#include "content/sysArchive.h"
#include "content_fixture.h"

namespace {

// Sets a fixed time zone (UTC+3, no daylight saving) for the test's lifetime.
class ScopedTimeZone {
public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) m_old = old, m_hadOld = true;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (m_hadOld) {
      ::setenv("TZ", m_old.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

private:
  std::string m_old;
  bool m_hadOld = false;
};

std::string Pattern(std::size_t size) {
  // Not too compressible, so the deflated stream spans many reader chunks.
  std::string data(size, '\0');
  uint32_t state = 12345;
  for (auto& c : data) {
    state = state * 214013u + 2531011u;
    c = static_cast<char>('a' + ((state >> 16) % 7));
  }
  return data;
}

void SetTimes(const fs::path& path, time_t access, time_t write) {
  const timespec times[2] = {{access, 0}, {write, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

}  // namespace

using ExtractTest = ContentTest;

TEST_F(ExtractTest, InfoZipArchiveKeepsContentsReadOnlyModeAndTimestamps) {
  const fs::path src = Tmp() / "src";
  const std::string big = Pattern(200000);
  WriteFile(src / "vortex_data/shaders/x.cso", "spirv bytes");
  WriteFile(src / "vortex_data/big.bin", big);
  WriteFile(src / "vortex_data/readme.txt", "read me");
  fs::create_directories(src / "vortex_data/empty");
  // Access recent and after the write time, so reading the file for zip leaves it alone.
  const time_t access = std::time(nullptr) - 3600;
  const time_t write = 1500000000;
  SetTimes(src / "vortex_data/big.bin", access, write);
  SetTimes(src / "vortex_data/readme.txt", access, write + 10);
  ASSERT_EQ(::chmod((src / "vortex_data/readme.txt").c_str(), 0444), 0);
  Run(src, "zip -q -r ../a.zip vortex_data");

  const fs::path root = Tmp() / "root";
  fs::create_directories(root);
  sysArchive::Extract(Tmp() / "a.zip", root);

  const fs::path data = root / "vortex_data";
  // Times first: reading the contents below could move the access time.
  const struct stat bigStat = LStat(data / "big.bin");
  EXPECT_EQ(bigStat.st_mtim.tv_sec, write);
  EXPECT_EQ(bigStat.st_atim.tv_sec, access) << "access time comes from the local header";
  const struct stat roStat = LStat(data / "readme.txt");
  EXPECT_EQ(roStat.st_mtim.tv_sec, write + 10);
  EXPECT_EQ(roStat.st_mode & 0222, 0u) << "read-only entry must lose every write bit";
  EXPECT_NE(bigStat.st_mode & 0200, 0u);
  EXPECT_TRUE(S_ISREG(bigStat.st_mode));

  EXPECT_EQ(ReadFile(data / "big.bin"), big);
  EXPECT_EQ(ReadFile(data / "readme.txt"), "read me");
  EXPECT_EQ(ReadFile(data / "shaders/x.cso"), "spirv bytes");
  EXPECT_TRUE(fs::is_directory(data / "empty"));
  EXPECT_EQ(Listing(root), (std::set<std::string>{"vortex_data", "vortex_data/big.bin",
                                                  "vortex_data/readme.txt", "vortex_data/shaders",
                                                  "vortex_data/shaders/x.cso",
                                                  "vortex_data/empty"}));
}

TEST_F(ExtractTest, DosHostArchiveUsesAttributeByteAndLocalDosTime) {
  ScopedTimeZone zone("XYZ-3");
  PythonZip(Tmp() / "a.zip",
            "put('vortex_data/', b'', attr=0x10)\n"
            "put('vortex_data/empty/', b'', attr=0x10)\n"
            "put('vortex_data/ro.txt', b'locked', attr=0x21)\n"
            "put('vortex_data/hidden.txt', b'hidden system', attr=0x06)\n"
            "put('vortex_data/sub/deep/stored.txt', b'stored', method=zipfile.ZIP_STORED)\n");
  const fs::path root = Tmp() / "root";
  fs::create_directories(root);
  sysArchive::Extract(Tmp() / "a.zip", root);

  // 2021-06-15 12:34:56 on a UTC+3 wall clock.
  std::tm utc{};
  utc.tm_year = 121, utc.tm_mon = 5, utc.tm_mday = 15, utc.tm_hour = 12, utc.tm_min = 34,
  utc.tm_sec = 56;
  const time_t expected = ::timegm(&utc) - 3 * 3600;

  const fs::path data = root / "vortex_data";
  for (const char* name : {"ro.txt", "hidden.txt", "sub/deep/stored.txt"}) {
    const struct stat st = LStat(data / name);
    EXPECT_EQ(st.st_mtim.tv_sec, expected) << name;
    EXPECT_EQ(st.st_atim.tv_sec, expected) << name;
  }
  EXPECT_EQ(LStat(data / "ro.txt").st_mode & 0222, 0u);
  EXPECT_NE(LStat(data / "hidden.txt").st_mode & 0200, 0u) << "hidden/system mean nothing here";
  EXPECT_EQ(ReadFile(data / "ro.txt"), "locked");
  EXPECT_EQ(ReadFile(data / "sub/deep/stored.txt"), "stored");
  EXPECT_EQ(Listing(root),
            (std::set<std::string>{"vortex_data", "vortex_data/empty", "vortex_data/ro.txt",
                                   "vortex_data/hidden.txt", "vortex_data/sub",
                                   "vortex_data/sub/deep", "vortex_data/sub/deep/stored.txt"}));
}

TEST_F(ExtractTest, ExtractsDemoDatOfTheCurrentDirectoryOverStaleFiles) {
  const fs::path run = Tmp() / "run";
  fs::create_directories(run);
  PythonZip(run / "demo.dat", "put('vortex_data/sun.c4e', b'new scene')\n");
  // Left by an earlier run that ended abnormally, read-only as extraction leaves them.
  WriteFile(run / "vortex_data/sun.c4e", "old scene, longer than the new one");
  ASSERT_EQ(::chmod((run / "vortex_data/sun.c4e").c_str(), 0444), 0);

  const fs::path previous = fs::current_path();
  fs::current_path(run);
  sysArchive::Extract();
  fs::current_path(previous);

  EXPECT_EQ(ReadFile(run / "vortex_data/sun.c4e"), "new scene");
}
