#pragma once
// Shared helpers of the content tests: a private temporary folder per test, archive
// writers run as real programs (Info-ZIP zip, Python's zipfile), and small file probes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

class ContentTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vortex-content-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_tmp = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(m_tmp, ec);
  }

  const fs::path& Tmp() const { return m_tmp; }

  static void WriteFile(const fs::path& path, const std::string& data) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << data;
    ASSERT_TRUE(out.good()) << path;
  }

  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Runs a shell command inside folder; every path handed in is one of ours (no quotes).
  static void Run(const fs::path& folder, const std::string& command) {
    const std::string line = "cd '" + folder.string() + "' && " + command;
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
  }

  // Writes an archive with Python's zipfile. The script body sees `z` (the open archive)
  // and put(name, data, attr, date, system, method) adding one entry; `after` runs once
  // the archive is closed, with its name in `path`.
  void PythonZip(const fs::path& archive, const std::string& body, const std::string& after = "") {
    const fs::path script = m_tmp / "make_zip.py";
    WriteFile(script,
              "import sys, zipfile\n"
              "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
              "def put(name, data, attr=0x20, date=(2021, 6, 15, 12, 34, 56), system=0,\n"
              "        method=zipfile.ZIP_DEFLATED):\n"
              "    zi = zipfile.ZipInfo(name, date)\n"
              "    zi.create_system = system\n"
              "    zi.external_attr = attr\n"
              "    zi.compress_type = method\n"
              "    z.writestr(zi, data)\n" +
                  body + "\nz.close()\npath = sys.argv[1]\n" + after);
    Run(m_tmp, "python3 '" + script.string() + "' '" + archive.string() + "'");
  }

  // Every path below folder, relative to it (links listed, not followed).
  static std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
      names.insert(entry.path().lexically_relative(folder).string());
    }
    return names;
  }

  static struct stat LStat(const fs::path& path) {
    struct stat st{};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
  }

private:
  fs::path m_tmp;
};
