#pragma once
// Folder and file creation below an extraction root that never follows a symbolic link:
// every step is taken relative to an open folder descriptor with O_NOFOLLOW, so neither a
// link already in the tree nor one swapped in while extracting can redirect a write.
#include <string>
#include <vector>

// An owned file descriptor, closed on destruction.
class sysFd {
public:
  sysFd() = default;
  explicit sysFd(int fd) : m_iFd(fd) {}
  sysFd(sysFd&& other) noexcept : m_iFd(other.Release()) {}
  sysFd& operator=(sysFd&& other) noexcept;
  sysFd(const sysFd&) = delete;
  sysFd& operator=(const sysFd&) = delete;
  ~sysFd();

  int Get() const { return m_iFd; }
  bool Valid() const { return m_iFd >= 0; }
  int Release();
  // Closes now; false when the close reported an error (for files, a failed write-back).
  bool Close();

private:
  int m_iFd = -1;
};

// Opens a folder (following links: the root is the caller's choice) for use as the base
// of the calls below. Invalid on failure.
sysFd sysOpenRoot(const std::string& path);

// Walks the components below base, creating each missing folder (parents first) unless
// bCreate is false, and returns the last folder. Fails (invalid result) when a component
// is a symbolic link, is not a folder, or is missing and cannot (or may not) be created.
sysFd sysOpenFolders(int base, const std::vector<std::string>& components, bool bCreate = true);

// Creates name inside folder as a new, empty regular file open for writing. Whatever
// non-folder stands at that name (a stale file, a link, a hard link to a file elsewhere)
// is removed first and never written through. Invalid on failure.
sysFd sysCreateFile(int folder, const std::string& name);
