#include "content/sysExtractedContent.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<sysExtractedContent>& Kept() {
  static std::vector<sysExtractedContent> kept;
  return kept;
}

}  // namespace

sysExtractedContent::sysExtractedContent(int rootFd) : m_root(::fcntl(rootFd, F_DUPFD_CLOEXEC, 0)) {}

void sysExtractedContent::AddFolders(const std::vector<std::string>& components) {
  for (size_t n = 1; n <= components.size(); ++n) {
    m_folders.emplace(components.begin(), components.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

void sysExtractedContent::AddFile(const std::vector<std::string>& folder, const std::string& name,
                                  const struct stat& st) {
  AddFolders(folder);
  m_files.push_back(File{folder, name, st.st_dev, st.st_ino, st.st_size, st.st_mtim});
}

void sysExtractedContent::Remove() {
  if (m_root.Valid()) {
    for (const File& file : m_files) {
      const sysFd folder = sysOpenFolders(m_root.Get(), file.folder, false);
      if (!folder.Valid()) continue;
      // Only the very file that was written: whatever took its name since is not ours.
      struct stat st{};
      if (::fstatat(folder.Get(), file.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      const bool same = S_ISREG(st.st_mode) && st.st_dev == file.device && st.st_ino == file.inode &&
                        st.st_size == file.size && st.st_mtim.tv_sec == file.modified.tv_sec &&
                        st.st_mtim.tv_nsec == file.modified.tv_nsec;
      if (!same) continue;
      ::unlinkat(folder.Get(), file.name.c_str(), 0);
    }
    // Deepest first, so a folder's subfolders are gone before it is tried; a folder that
    // still holds something refuses (ENOTEMPTY) and stays.
    std::vector<std::vector<std::string>> folders(m_folders.begin(), m_folders.end());
    std::stable_sort(folders.begin(), folders.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (const auto& path : folders) {
      const std::vector<std::string> parent(path.begin(), path.end() - 1);
      const sysFd folder = sysOpenFolders(m_root.Get(), parent, false);
      if (!folder.Valid()) continue;
      // unlinkat with AT_REMOVEDIR never follows a link: a link in the folder's place fails
      // with ENOTDIR and stays.
      ::unlinkat(folder.Get(), path.back().c_str(), AT_REMOVEDIR);
    }
  }
  m_files.clear();
  m_folders.clear();
}

void sysKeepExtractedContent(sysExtractedContent&& record) {
  if (!record.Empty()) Kept().push_back(std::move(record));
}

void sysRemoveExtractedContent() {
  auto& kept = Kept();
  for (sysExtractedContent& record : kept) record.Remove();
  kept.clear();
}
