#include "content/sysContentPath.h"

#include <filesystem>
#include <system_error>

std::wstring sysContentPath() { return std::wstring(kContentFolder) + L"/"; }

void sysRemoveContentFolder() {
  // remove_all looks at each entry without following it: a link, even one to a folder,
  // is unlinked like a file.
  std::error_code ec;
  std::filesystem::remove_all(std::filesystem::path(kContentFolder), ec);
}
