#pragma once
// Where the capture finds demo.dat, and the private folder it unpacks it into: the folder
// is made under the system's temporary directory, becomes the current directory while the
// demo runs (content paths are relative to it) and is removed afterwards, when the
// previous current directory is restored.
#include <filesystem>
#include <string>
#include <vector>

// The places searched for the archive, in order: the current directory, the installed
// share folder, the build tree that made this program.
std::vector<std::filesystem::path> CaptureArchiveCandidates();

// The first candidate that is a regular file; empty when there is none.
std::filesystem::path FindCaptureArchive();

class captureWorkDir {
public:
  captureWorkDir() = default;
  // Leaves and removes the folder (Close).
  ~captureWorkDir();
  captureWorkDir(const captureWorkDir&) = delete;
  captureWorkDir& operator=(const captureWorkDir&) = delete;

  // Makes the private folder, unpacks `archive` into it and enters it. False with a
  // message in `error` when the folder cannot be made, the archive cannot be read or it
  // holds no content folder (nothing is left behind then).
  bool Open(const std::filesystem::path& archive, std::string& error);

  // The folder (absolute), empty before Open.
  const std::filesystem::path& Root() const { return m_root; }

  // Returns to the directory that was current at Open and deletes the folder; symbolic
  // links inside are removed as links. Safe to call again.
  void Close();

private:
  std::filesystem::path m_root;
  int m_iPreviousDir = -1;  // descriptor of the directory that was current at Open
};
