/*
 * Finds the demo's archive and unpacks it into a private folder that becomes the current
 * directory. The current directory belongs to the whole process, so an open captureWorkDir changes
 * how every relative path resolves, in all threads. Look the archive up before Open, since the
 * first candidate is relative.
 */
#include "tools/capture/captureContent.h"

#include <cstdlib>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

#include "content/sysArchive.h"
#include "content/sysContentPath.h"

// The installed archive beside the running program: <prefix>/bin/../share/vortex/demo.dat.
static std::filesystem::path InstalledArchive() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // An empty path makes the caller leave this candidate out.
  if (ec) return {};
  return (self.parent_path() / VORTEX_CAPTURE_BIN_TO_ARCHIVE).lexically_normal();
}

std::vector<std::filesystem::path> CaptureArchiveCandidates() {
  std::vector<std::filesystem::path> candidates{std::filesystem::path(sysArchive::kArchiveName)};
  if (auto installed = InstalledArchive(); !installed.empty()) candidates.push_back(installed);
  candidates.emplace_back(VORTEX_CAPTURE_BUILD_ARCHIVE);
  return candidates;
}

std::filesystem::path FindCaptureArchive() {
  for (const auto& candidate : CaptureArchiveCandidates()) {
    std::error_code ec;
    // Made absolute so that the result still names the same file after Open has changed the
    // directory.
    if (std::filesystem::is_regular_file(candidate, ec)) return std::filesystem::absolute(candidate, ec);
  }
  return {};
}

captureWorkDir::~captureWorkDir() { Close(); }

bool captureWorkDir::Open(const std::filesystem::path& archive, std::string& error) {
  Close();
  {
    // The archive is tried before any folder is made, so an unreadable or empty one leaves nothing
    // to clean up.
    sysArchive probe;
    if (!probe.Open(archive, ".") || probe.Count() == 0) {
      error = "cannot read " + archive.string() + " as the demo's archive";
      return false;
    }
  }

  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string pattern = (base / "vortex-capture-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    error = "cannot make a temporary folder in " + base.string();
    return false;
  }
  // Set before unpacking, because Close does nothing while m_root is empty and the failure paths
  // below depend on it.
  m_root = pattern;

  sysArchive::Extract(archive, m_root);
  if (!std::filesystem::is_directory(m_root / kContentFolder, ec)) {
    error = archive.string() + " holds no content folder";
    Close();
    return false;
  }
  // A descriptor still leads back if the directory is renamed meanwhile; O_CLOEXEC keeps it from
  // programs started during the run.
  m_iPreviousDir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (m_iPreviousDir < 0 || ::chdir(m_root.c_str()) != 0) {
    error = "cannot enter the temporary folder " + m_root.string();
    Close();
    return false;
  }
  return true;
}

void captureWorkDir::Close() {
  if (m_root.empty()) return;
  if (m_iPreviousDir >= 0) {
    // Still inside the folder: the content folder goes first by the program's own rule.
    sysRemoveContentFolder();
    // If the way back fails, the parent folder serves instead, so that the process does not stay
    // in a directory about to be deleted.
    if (::fchdir(m_iPreviousDir) != 0) {
      std::error_code ec;
      std::filesystem::current_path(m_root.parent_path(), ec);
    }
    ::close(m_iPreviousDir);
    m_iPreviousDir = -1;
  }
  // Whatever else the run left there; remove_all unlinks links without following them.
  std::error_code ec;
  std::filesystem::remove_all(m_root, ec);
  // Marks the object as closed, so the destructor's own Close returns at once.
  m_root.clear();
}
