#include "content/sysSafeTree.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

sysFd& sysFd::operator=(sysFd&& other) noexcept {
  if (this != &other) {
    Close();
    m_iFd = other.Release();
  }
  return *this;
}

sysFd::~sysFd() { Close(); }

int sysFd::Release() {
  const int fd = m_iFd;
  m_iFd = -1;
  return fd;
}

bool sysFd::Close() {
  if (m_iFd < 0) return true;
  const int result = ::close(m_iFd);
  m_iFd = -1;
  return result == 0;
}

namespace {

// A name the kernel sees as written. An entry name may carry a 0 byte; the system call
// would read only the part before it, so "..\0x" would pass the checks here as a plain
// name and then climb out of the folder.
bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos;
}

}  // namespace

sysFd sysOpenRoot(const std::string& path) {
  return sysFd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

sysFd sysOpenFolders(int base, const std::vector<std::string>& components, bool bCreate) {
  // O_PATH needs only search permission on the way down, as resolving a path would.
  sysFd current(::fcntl(base, F_DUPFD_CLOEXEC, 0));
  for (const std::string& name : components) {
    if (!current.Valid()) return {};
    if (!PlainName(name)) return {};
    const int flags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = ::openat(current.Get(), name.c_str(), flags);
    if (fd < 0 && errno == ENOENT && bCreate) {
      if (::mkdirat(current.Get(), name.c_str(), 0777) != 0 && errno != EEXIST) return {};
      // Opened again with O_NOFOLLOW: whatever now stands there must be a real folder.
      fd = ::openat(current.Get(), name.c_str(), flags);
    }
    current = sysFd(fd);
  }
  return current;
}

sysFd sysCreateFile(int folder, const std::string& name) {
  if (!PlainName(name)) return {};
  // Removing first instead of truncating in place: truncation would write through a
  // hard link into a file outside the tree, and a read-only stale file could not be
  // replaced at all. A folder at the name stays and makes the creation below fail.
  if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT && errno != EISDIR) {
    return {};
  }
  return sysFd(::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        0666));
}
