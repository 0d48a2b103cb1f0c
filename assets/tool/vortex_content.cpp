// vortex-content: makes the demo's content.
//   vortex-content <folder>             draws every picture and writes every scene into folder
//   vortex-content --pack <folder> <archive>   packs folder into the archive (demo.dat)
#include <cstdio>
#include <filesystem>
#include <string>

#include "assets/scenes/sceneCatalogue.h"
#include "assets/textures/texCatalogue.h"
#include "content/sysArchiveWriter.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vortex-content: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  if (argc == 4 && std::string(argv[1]) == "--pack") {
    if (!sysPackContentFolder(argv[3], argv[2], error)) return Fail(error);
    return 0;
  }
  if (argc != 2) return Fail("usage: vortex-content <folder> | vortex-content --pack <folder> <archive>");
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return Fail("cannot create " + folder.string() + ": " + ec.message());
  if (!texWriteAll(folder, error)) return Fail(error);
  if (!sceneWriteAll(folder, error)) return Fail(error);
  return 0;
}
