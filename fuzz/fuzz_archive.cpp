// Fuzz target: content archive extraction. Each input is written as an archive file and
// extracted into a scratch root that is pre-seeded with the traps a hostile "demo.dat"
// aims at (a link to a folder outside, a link and a hard link to a file outside). After
// every input, and again after what it wrote is taken back as shutdown does, the target
// checks that nothing outside the root changed: the folder around it holds exactly what
// it held, the sentinel tree beside it is byte for byte and mode for mode the same, the
// root holds no link the extraction made, and no descriptor leaked. Any breach aborts,
// which libFuzzer reports as a crash with the input saved.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <system_error>

#include "content/sysArchive.h"
#include "content/sysExtractedContent.h"

namespace fs = std::filesystem;

namespace {

// What a checked tree holds: relative path → (type and mode, content of regular files,
// target of links).
struct NodeState {
  fs::file_type type = fs::file_type::none;
  unsigned mode = 0;
  std::string payload;
  bool operator==(const NodeState&) const = default;
};
using TreeState = std::map<std::string, NodeState>;

fs::path g_base;      // the scratch folder of this process
fs::path g_archive;   // g_base/input.zip
fs::path g_sentinel;  // g_base/sentinel: must never change
fs::path g_root;      // g_base/root: the extraction root
TreeState g_sentinelState;
std::set<std::string> g_baseNames;

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_archive: %s\n", what.c_str());
  std::abort();
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Walks a tree without following links.
TreeState Snapshot(const fs::path& top) {
  TreeState state;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(top, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) Fail("cannot lstat " + it->path().string());
    NodeState node;
    node.type = it->symlink_status().type();
    node.mode = st.st_mode & 07777;
    if (node.type == fs::file_type::regular) node.payload = ReadAll(it->path());
    if (node.type == fs::file_type::symlink) node.payload = fs::read_symlink(it->path()).string();
    state[it->path().lexically_relative(top).string()] = node;
  }
  if (ec) Fail("cannot walk " + top.string() + ": " + ec.message());
  return state;
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// The links the root starts with; extraction may replace them but never add one.
const std::map<std::string, std::string> kSeededLinks = {
    {"dirlink", "../sentinel"},
    {"vortex_data/dirlink", "../../sentinel"},
    {"vortex_data/filelink", "../../sentinel/keep.txt"},
};

void SeedRoot() {
  fs::create_directories(g_root / "vortex_data");
  for (const auto& [name, target] : kSeededLinks) fs::create_symlink(target, g_root / name);
  fs::create_hard_link(g_sentinel / "keep.txt", g_root / "vortex_data" / "hardlink");
}

// Removes a tree whatever the extraction left in it (read-only files, folders without
// write permission).
bool ForceRemove(const fs::path& top, std::error_code& ec) {
  for (fs::recursive_directory_iterator it(top, fs::directory_options::none, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (it->symlink_status().type() == fs::file_type::directory) ::chmod(it->path().c_str(), 0700);
  }
  ec.clear();
  fs::remove_all(top, ec);
  return !ec;
}

void ClearRoot() {
  std::error_code ec;
  if (!ForceRemove(g_root, ec)) Fail("cannot clear the root: " + ec.message());
}

void RemoveBase() {
  std::error_code ec;
  ForceRemove(g_base, ec);
}

constexpr const char* kScratchPrefix = "vortex-fuzz-archive-";

// Scratch folders of processes that ended without their exit handlers (a crash, or a
// worker stopped by libFuzzer's fork mode): each name carries its process id.
void RemoveStaleScratch(const fs::path& scratch) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(scratch, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(kScratchPrefix, 0) != 0) continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + std::strlen(kScratchPrefix), &end, 10);
    if (pid <= 0 || *end != '-') continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) ForceRemove(entry.path(), ec);
  }
}

void CheckContainment() {
  if (Names(g_base) != g_baseNames) Fail("the folder around the root changed");
  if (Snapshot(g_sentinel) != g_sentinelState) Fail("the sentinel tree beside the root changed");
  for (const auto& [path, node] : Snapshot(g_root)) {
    if (node.type == fs::file_type::directory || node.type == fs::file_type::regular) continue;
    const auto seeded = kSeededLinks.find(path);
    if (node.type == fs::file_type::symlink && seeded != kSeededLinks.end() && seeded->second == node.payload) {
      continue;
    }
    Fail("extraction left something other than a file or folder: " + path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // A memory file system when there is one: each input creates and removes a small tree.
  std::error_code ec;
  const fs::path scratch = fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0
                               ? fs::path("/dev/shm")
                               : fs::temp_directory_path();
  RemoveStaleScratch(scratch);
  std::string pattern = (scratch / (kScratchPrefix + std::to_string(::getpid()) + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp failed");
  g_base = pattern;
  g_archive = g_base / "input.zip";
  g_sentinel = g_base / "sentinel";
  g_root = g_base / "root";
  fs::create_directories(g_sentinel / "sub");
  std::ofstream(g_sentinel / "keep.txt") << "the user's file";
  std::ofstream(g_sentinel / "sub" / "deep.txt") << "another file of the user's";
  std::ofstream(g_archive).close();
  fs::create_directory(g_root);
  g_sentinelState = Snapshot(g_sentinel);
  g_baseNames = Names(g_base);
  std::atexit(RemoveBase);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(g_archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Fail("cannot write the input archive");
  }
  ClearRoot();
  SeedRoot();
  const int descriptors = OpenDescriptors();
  sysArchive::Extract(g_archive, g_root);
  CheckContainment();
  // The record of what was written keeps the root open until shutdown takes the files
  // back; taking them back must stay inside the root as well.
  sysRemoveExtractedContent();
  if (OpenDescriptors() != descriptors) Fail("extraction leaked a file descriptor");
  CheckContainment();
  return 0;
}
