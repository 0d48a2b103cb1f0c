// Look-ups by identifier and name, and their errors.
#include <gtest/gtest.h>

#include "c4e_fixture.h"
#include "core/sysException.h"
#include "tests/support/exceptionMessage.h"

using namespace c4etest;

using testsupport::MessageOf;

namespace {

// Builds the scene both tests search: three polyobjects and one light, sent through ReadBack so
// look-ups run on the scene it returns. Two polyobjects share the name "eyes" but have different
// ids, so a search by name shows which one wins.
std::unique_ptr<c4eScene> NamedScene() {
  c4eSceneDesc desc;
  for (const auto& [name, id] : std::vector<std::pair<std::string, c4eId>>{
           {"body[flare]", c4eMakeId(1, 0)}, {"eyes", c4eMakeId(5, 3)}, {"eyes", c4eMakeId(6, 0)}}) {
    c4ePolyObjectDesc o;
    o.name = name;
    o.id = id;
    o.noGeometry = 1;
    desc.polyobjects.push_back(o);
  }
  c4eLightDesc l;
  l.name = "sun";
  desc.lights.push_back(l);
  return ReadBack(desc);
}

}  // namespace

TEST(C4eScene, LookUpsFindTheFirstMatch) {
  const auto scene = NamedScene();
  EXPECT_EQ(scene->GetPolyObject(5, 3), scene->polyobjects[1].get());
  // Indices 1 and 2 both match; the lower index must be returned.
  EXPECT_EQ(scene->GetPolyObject(std::wstring(L"eyes")), scene->polyobjects[1].get());
  EXPECT_EQ(scene->GetPolyObject(std::wstring(L"body[flare]")), scene->polyobjects[0].get());
  EXPECT_EQ(scene->GetLight(L"sun"), scene->lights[0].get());
  // A missing light gives null, whereas a missing polyobject throws.
  EXPECT_EQ(scene->GetLight(L"moon"), nullptr);
  EXPECT_EQ(scene->GetLight(L"Sun"), nullptr);
}

TEST(C4eScene, FailedLookUpsThrowTheirMessages) {
  const auto scene = NamedScene();
  // The second argument is the id's high half: 2 * 2^32 + 5 = 8589934597. Low half 5 exists, but
  // with high half 3, so both halves must match.
  EXPECT_EQ(MessageOf([&] { scene->GetPolyObject(5, 2); }),
            L"c4eScene.cpp, line:198\nc4eScene::GetPolyObject\npolyobject: 8589934597");
  EXPECT_EQ(MessageOf([&] { scene->GetPolyObject(5, 1); }),
            L"c4eScene.cpp, line:198\nc4eScene::GetPolyObject\npolyobject: 4294967301");
  // With all 64 bits set, the id must print as unsigned, not as -1.
  EXPECT_EQ(MessageOf([&] { scene->GetPolyObject(0xFFFFFFFFu, 0xFFFFFFFFu); }),
            L"c4eScene.cpp, line:198\nc4eScene::GetPolyObject\npolyobject: 18446744073709551615");
  // The bracketed tag belongs to the name, so "body" alone doesn't match "body[flare]".
  EXPECT_EQ(MessageOf([&] { scene->GetPolyObject(std::wstring(L"body")); }),
            L"c4eScene.cpp, line:210\nc4eScene::GetPolyObject\npolyobject: body");
}
