#include "content/sysContentPath.h"

#include "content/sysExtractedContent.h"

std::wstring sysContentPath() { return std::wstring(kContentFolder) + L"/"; }

void sysRemoveContentFolder() {
  // Only what extraction wrote: a folder of this name may hold the user's own files.
  sysRemoveExtractedContent();
}
