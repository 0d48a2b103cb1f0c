// The loader: files from the content folder, the load error's text, and that a failed
// load leaves the list of scenes as it was. Scenes here have no geometry, so no device
// is involved.
#include <gtest/gtest.h>

#include <fstream>

#include "c4e/c4eLoader.h"
#include "c4e_fixture.h"
#include "core/sysException.h"

using namespace c4etest;

namespace {

c4eSceneDesc NoGeometryScene() {
  c4eSceneDesc desc = SmallScene();
  desc.polyobjects[0].noGeometry = 1;
  return desc;
}

std::wstring LoadError(c4eLoader& loader, const std::filesystem::path& path, const std::wstring& name) {
  try {
    loader.LoadFromPath(path, name);
  } catch (const sysException& e) {
    return e.m_strMessage;
  }
  return L"(loaded)";
}

// Runs the body with the current directory set to `folder`, restoring it afterwards.
class CurrentDirectory {
public:
  explicit CurrentDirectory(const std::filesystem::path& folder) : m_previous(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~CurrentDirectory() { std::filesystem::current_path(m_previous); }

private:
  std::filesystem::path m_previous;
};

}  // namespace

TEST(C4eLoader, LoadsFromTheContentFolderAndKeepsLoadOrder) {
  TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "vortex_data");
  ASSERT_TRUE(c4eWriteSceneFile((folder.Path() / "vortex_data" / "one.c4e").string(), NoGeometryScene()));
  CurrentDirectory cd(folder.Path());

  c4eLoader loader;
  EXPECT_TRUE(loader.Load(L"one.c4e"));
  EXPECT_TRUE(loader.Load(L"one.c4e"));
  ASSERT_EQ(loader.scenes.size(), 2u);
  EXPECT_NE(loader.scenes[0].get(), loader.scenes[1].get());
  EXPECT_EQ(loader.scenes[1]->name, L"small");
  // Finalised: the polyobject is linked to its material by name.
  EXPECT_EQ(loader.scenes[1]->polyobjects[0]->material, loader.scenes[1]->materials[0].get());
  EXPECT_EQ(loader.fileName, L"one.c4e");
}

TEST(C4eLoader, FailuresNameTheFileAndTheSectionAndAddNothing) {
  TempFolder folder;
  const std::filesystem::path good = folder.Path() / "good.c4e";
  ASSERT_TRUE(c4eWriteSceneFile(good.string(), NoGeometryScene()));

  std::vector<c4eFileMark> marks;
  std::vector<uint8_t> bytes = c4eWriteScene(NoGeometryScene(), &marks);
  for (const c4eFileMark& mark : marks)
    if (mark.what == "section" && mark.label == L"cameras") bytes[mark.offset + 1] ^= 0xFF;  // camera tag
  const std::filesystem::path bad = folder.Path() / "bad.c4e";
  {
    std::ofstream out(bad, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  c4eLoader loader;
  ASSERT_TRUE(loader.LoadFromPath(good, L"good.c4e"));
  EXPECT_EQ(LoadError(loader, bad, L"bad.c4e"),
            L"c4eLoader.cpp, line:40\nc4eLoader::ThrowException\nbad.c4e\ncameras");
  EXPECT_EQ(LoadError(loader, folder.Path() / "missing.c4e", L"missing.c4e"),
            L"c4eLoader.cpp, line:40\nc4eLoader::ThrowException\nmissing.c4e\nopen file");
  EXPECT_EQ(LoadError(loader, folder.Path(), L"folder"),
            L"c4eLoader.cpp, line:40\nc4eLoader::ThrowException\nfolder\nopen file");
  EXPECT_EQ(loader.scenes.size(), 1u);
  EXPECT_EQ(loader.scenes[0]->name, L"small");
}
