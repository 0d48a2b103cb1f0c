#pragma once
// What the extractions of this process wrote, so that shutdown takes back exactly that:
// the files they created (while each is still the file that was written) and then the
// folders on their paths that are left empty. Anything else in the content folder, such
// as a file of the user's, stays.
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "content/sysSafeTree.h"

// The record of one extraction root.
class sysExtractedContent {
public:
  // Remembers the root (a folder descriptor, duplicated) that the paths below are relative to.
  explicit sysExtractedContent(int rootFd);

  // A folder path below the root that the extraction walked or created; every prefix
  // counts as well.
  void AddFolders(const std::vector<std::string>& components);
  // A file the extraction created in folder, as it stood once written (st: its fstat).
  void AddFile(const std::vector<std::string>& folder, const std::string& name, const struct stat& st);

  bool Empty() const { return m_files.empty() && m_folders.empty(); }

  // Unlinks every recorded file that is still the one written (a file put in its place
  // or changed since stays), then removes the recorded folders deepest first where they are empty.
  // Never follows a link. The record is empty afterwards.
  void Remove();

private:
  // A file is still the one written while device, inode, size and modification time are
  // unchanged; the inode alone is not enough, since a file made after a removal may reuse it.
  struct File {
    std::vector<std::string> folder;
    std::string name;
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
  };
  sysFd m_root;
  std::vector<File> m_files;
  std::set<std::vector<std::string>> m_folders;
};

// Hands the record of a finished extraction to the process, for sysRemoveExtractedContent.
void sysKeepExtractedContent(sysExtractedContent&& record);

// Removes what every kept extraction wrote (sysExtractedContent::Remove) and forgets it.
void sysRemoveExtractedContent();
