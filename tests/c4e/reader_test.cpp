// The scene file reader and writer: round trips, the format's edge cases, and files that
// are cut short, carry oversized counts or break the mesh rules.
#include <gtest/gtest.h>

#include <cmath>

#include "c4e/c4eFormat.h"
#include "c4e_fixture.h"

using namespace c4etest;

namespace {

// Compares exactly, without a tolerance: the values should come back from the file as the same
// floats, with no arithmetic in between.
void ExpectVec(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
}

// Descriptions hold three colour components, so w is supplied on the reading side and passed
// separately: 0 for material and light colours, 1 for the ambient colour.
void ExpectVec4(const D3DXVECTOR4& a, const D3DXVECTOR3& rgb, float w) {
  EXPECT_EQ(a.x, rgb.x);
  EXPECT_EQ(a.y, rgb.y);
  EXPECT_EQ(a.z, rgb.z);
  EXPECT_EQ(a.w, w);
}

// A failing ASSERT here ends only this helper; the calling test carries on with its next check.
void ExpectTrack(const c4eNode& node, const c4eTrackDesc& desc) {
  ASSERT_EQ(node.animated, desc.present != 0);
  if (desc.present == 0) {
    EXPECT_EQ(node.track, nullptr);
    // Without a track the pointer must be null, so the checks below, which dereference it, have to
    // be skipped.
    return;
  }
  ASSERT_NE(node.track, nullptr);
  ASSERT_EQ(node.track->keyCount, desc.keys.size());
  // The stored count and the real vector size are checked separately, and both before the loop
  // indexes the keys.
  ASSERT_EQ(node.track->keys.size(), desc.keys.size());
  for (size_t i = 0; i < desc.keys.size(); ++i) {
    const c4eKey& k = node.track->keys[i];
    EXPECT_EQ(k.frame, desc.keys[i].frame);
    // A frame lasts 40 time units, so the key at frame 10 must have time 400.
    EXPECT_EQ(k.time, static_cast<uint32_t>(desc.keys[i].frame) * 40u);
    EXPECT_EQ(k.interpolation, desc.keys[i].interpolation);
    ExpectVec(k.position, desc.keys[i].position);
    ExpectVec(k.rotation, desc.keys[i].rotation);
    ExpectVec(k.scale, desc.keys[i].scale);
  }
}

// Every field of every record kind, with values that differ from the defaults.
c4eSceneDesc RichScene() {
  c4eSceneDesc s;
  s.name = "rich \xE9";  // a byte above 0x7F
  // Matches none of the list sizes below, which shows that the reader stores this number as
  // written and does not derive it from the lists.
  s.objectCount = 42;

  c4eMaterialDesc m;
  m.index = 11;
  m.name = "mat";
  // In order: presence flag, colour, level, map flag, map name, map integer and map value. The
  // integer is negative so that a lost sign would show.
  m.block1 = {1, {0.25f, 0.5f, 0.75f}, 0.125f, 1, "diffuse.png", -3, 0.625f};
  m.block2.present = 2;  // flags are stored unchanged
  m.block2.colour = {0.1f, 0.2f, 0.3f};
  m.block2.value = 0.4f;
  m.block2.value2 = 0.25f;
  m.block3 = {1, "bump.png"};
  m.block4 = {1, 0.3f};
  m.block5 = {1, "specular.png"};
  m.block6 = {1, 0.7f, "glow.png"};
  m.block7 = {1, 0.8f, "sky.png"};
  m.block8 = {1, "cut.png"};
  s.materials.push_back(m);
  // A second material with no block set, to check that absent blocks are read as absent and that
  // the reader finds the next record after them.
  c4eMaterialDesc empty;
  empty.index = 12;
  empty.name = "empty";
  s.materials.push_back(empty);

  c4ePolyObjectDesc o = Triangle("body [fresnel] x[wi]", c4eMakeId(5, 1), "mat");
  o.index = 3;
  // Refers to the dummy object, which comes later in the list. The test expects only the id to be
  // kept, so the order of parent and child doesn't matter to it.
  o.parentId = c4eMakeId(6, 2);
  o.uvTiling = {2.0f, 3.0f};
  o.position = {1, 2, 3};
  o.rotation = {0.1f, 0.2f, 0.3f};
  o.scale = {4, 5, 6};
  o.track.present = 1;
  o.track.keys = {Key(0, 1, {1, 1, 1}), Key(10, 2, {2, 2, 2}, {0.5f, 0, 0}), Key(20, 3, {3, 3, 3})};
  o.hasMorph = 1;
  // Each frame lists three positions, the same number as the mesh has vertices; the reader rejects
  // any other number.
  o.morphFrames = {{0, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {5, 1, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}}};
  o.smooth = 1;
  s.polyobjects.push_back(o);
  c4ePolyObjectDesc dummy;
  dummy.name = "[FLARE] dummy";
  dummy.noGeometry = 1;
  dummy.id = c4eMakeId(6, 2);
  dummy.materialName = "none";
  s.polyobjects.push_back(dummy);

  c4eCameraDesc c;
  c.index = 4;
  c.name = "cam";
  // Both halves have their top bit set, so truncation or sign extension while the 64-bit id is put
  // together would change the value.
  c.id = c4eMakeId(0xFFFFFFFFu, 0x80000000u);
  c.position = {0, 1, -10};
  c.rotation = {0.5f, 0.25f, 0.0f};
  c.scale = {1, 1, 1};
  c.track.present = 1;
  c.track.keys = {Key(0, 2, {0, 0, -10}), Key(100, 2, {0, 0, -20})};
  s.cameras.push_back(c);

  s.environment = {{0.2f, 0.3f, 0.4f}, 0.9f};

  c4eLightDesc l;
  l.index = 5;
  l.name = "key light";
  l.id = c4eMakeId(77, 0);
  l.targetId = c4eMakeId(5, 1);
  l.includeIds = {c4eMakeId(5, 1), c4eMakeId(6, 2)};
  l.type = 2;
  l.colour = {0.9f, 0.8f, 0.7f};
  l.value = 1.5f;
  l.value2 = 0.5f;
  l.angle = 3.14159265358979f;
  l.position = {10, 20, 30};
  l.rotation = {0, 1, 0};
  l.scale = {1, 2, 3};
  s.lights.push_back(l);
  return s;
}

}  // namespace

TEST(C4eReader, RoundTripKeepsEveryField) {
  const c4eSceneDesc desc = RichScene();
  const auto scene = ReadBack(desc);

  // The expected last character is 0xFFE9, not 0x00E9: the byte is widened as a signed char, so
  // 0xE9 becomes -23, which is 0xFFE9 in 16 bits.
  EXPECT_EQ(scene->name, (std::wstring{L'r', L'i', L'c', L'h', L' ', wchar_t(0xFFE9)}));
  EXPECT_EQ(scene->objectCount, 42u);
  EXPECT_EQ(scene->materialCount, 2u);
  EXPECT_EQ(scene->polyobjectCount, 2u);
  EXPECT_EQ(scene->cameraCount, 1u);
  EXPECT_EQ(scene->lightCount, 1u);

  ASSERT_EQ(scene->materials.size(), 2u);
  const c4eMaterial& m = *scene->materials[0];
  EXPECT_EQ(m.index, 11);
  EXPECT_EQ(m.name, L"mat");
  EXPECT_EQ(m.block1.present, 1);
  ExpectVec4(m.block1.colour, {0.25f, 0.5f, 0.75f}, 0.0f);
  EXPECT_EQ(m.block1.level, 0.125f);
  EXPECT_EQ(m.block1.hasMap, 1);
  EXPECT_EQ(m.block1.mapName, L"diffuse.png");
  EXPECT_EQ(m.block1.mapInteger, -3);
  EXPECT_EQ(m.block1.mapValue, 0.625f);
  EXPECT_EQ(m.block2.present, 2);
  ExpectVec4(m.block2.colour, {0.1f, 0.2f, 0.3f}, 0.0f);
  EXPECT_EQ(m.block2.value, 0.4f);
  EXPECT_EQ(m.block2.value2, 0.25f);
  EXPECT_EQ(m.block3.mapName, L"bump.png");
  EXPECT_EQ(m.block4.value, 0.3f);
  EXPECT_EQ(m.block5.mapName, L"specular.png");
  EXPECT_EQ(m.block6.value, 0.7f);
  EXPECT_EQ(m.block6.mapName, L"glow.png");
  EXPECT_EQ(m.block7.value, 0.8f);
  // This is the only map name that changes on reading: the description says sky.png, and the
  // reader stores the cube map's name with a dds ending.
  EXPECT_EQ(m.block7.mapName, L"sky.dds");
  EXPECT_EQ(m.block8.mapName, L"cut.png");
  EXPECT_TRUE(m.curve.segments.empty());

  const c4eMaterial& e = *scene->materials[1];
  EXPECT_EQ(e.name, L"empty");
  EXPECT_EQ(e.block1.present + e.block2.present + e.block3.present + e.block4.present + e.block5.present +
                e.block6.present + e.block7.present + e.block8.present,
            0);
  EXPECT_EQ(e.block1.mapName, L"");

  ASSERT_EQ(scene->polyobjects.size(), 2u);
  const c4ePolyObject& o = *scene->polyobjects[0];
  const c4ePolyObjectDesc& od = desc.polyobjects[0];
  EXPECT_EQ(o.index, 3);
  EXPECT_EQ(o.name, L"body [fresnel] x[wi]");
  EXPECT_EQ(o.noGeometry, 0);
  EXPECT_EQ(o.id, c4eMakeId(5, 1));
  EXPECT_EQ(o.parentId, c4eMakeId(6, 2));
  EXPECT_EQ(o.materialName, L"mat");
  EXPECT_EQ(o.uvTiling, D3DXVECTOR2(2.0f, 3.0f));
  ExpectVec(o.position, od.position);
  ExpectVec(o.rotation, od.rotation);
  ExpectVec(o.scale, od.scale);
  D3DXQUATERNION q;
  // The stored rotation (0.1, 0.2, 0.3) is passed negated as yaw, pitch and roll, in that order.
  // The comparison is exact, so another order or sign in the reader fails here.
  D3DXQuaternionRotationYawPitchRoll(&q, -0.1f, -0.2f, -0.3f);
  EXPECT_EQ(o.orientation, q);
  ExpectTrack(o, od.track);
  EXPECT_EQ(o.hasMorph, 1);
  ASSERT_EQ(o.morphFrameCount, 2u);
  EXPECT_EQ(o.morphFrames[1].frame, 5);
  // Morph frames use the same scale as track keys: frame 5 times 40 gives 200.
  EXPECT_EQ(o.morphFrames[1].time, 200u);
  EXPECT_EQ(o.morphFrames[1].interpolation, 1);
  EXPECT_EQ(o.morphFrames[1].vertexCount, 3u);
  EXPECT_EQ(o.morphFrames[1].positions, (std::vector<float>{0, 0, 1, 1, 0, 1, 0, 1, 1}));
  // The reader leaves the normals zeroed but already sized, three floats for each of the three
  // vertices. BuildVertices computes them later.
  EXPECT_EQ(o.morphFrames[1].normals, std::vector<float>(9, 0.0f));
  EXPECT_EQ(o.smooth, 1);
  ASSERT_EQ(o.vertexCount, 3u);
  // Each vertex carries its own position in the list as its index.
  EXPECT_EQ(o.vertices[2].vertexIndex, 2u);
  ExpectVec(o.vertices[1].position, {1, 0, 0});
  ASSERT_EQ(o.triangleCount, 1u);
  EXPECT_EQ(o.faces[0].i1, 1u);
  EXPECT_EQ(o.faceUVs[0].u1, 1.0f);
  EXPECT_EQ(o.faceUVs[0].v2, 1.0f);
  EXPECT_EQ(o.material, nullptr);  // linked by the finalisation, not by the reader

  const c4ePolyObject& d = *scene->polyobjects[1];
  EXPECT_EQ(d.noGeometry, 1);
  // The dummy uses the material "none", for which the file has no tiling, so the value is zero.
  EXPECT_EQ(d.uvTiling, D3DXVECTOR2(0.0f, 0.0f));
  EXPECT_EQ(d.vertexCount, 0u);

  ASSERT_EQ(scene->cameras.size(), 1u);
  const c4eCamera& c = *scene->cameras[0];
  EXPECT_EQ(c.index, 4);
  EXPECT_EQ(c.name, L"cam");
  EXPECT_EQ(c.id, c4eMakeId(0xFFFFFFFFu, 0x80000000u));
  EXPECT_EQ(c.parentId, 0u);
  ExpectVec(c.position, {0, 1, -10});
  ExpectTrack(c, desc.cameras[0].track);

  ASSERT_NE(scene->environment, nullptr);
  // The ambient colour gets w = 1, unlike the material and light colours.
  ExpectVec4(scene->environment->ambient, {0.2f, 0.3f, 0.4f}, 1.0f);
  EXPECT_EQ(scene->environment->value, 0.9f);

  ASSERT_EQ(scene->lights.size(), 1u);
  const c4eLight& l = *scene->lights[0];
  EXPECT_EQ(l.index, 5);
  EXPECT_EQ(l.name, L"key light");
  EXPECT_EQ(l.id, c4eMakeId(77, 0));
  EXPECT_EQ(l.targetId, c4eMakeId(5, 1));
  EXPECT_EQ(l.includeCount, 2u);
  EXPECT_EQ(l.includeIds, (std::vector<c4eId>{c4eMakeId(5, 1), c4eMakeId(6, 2)}));
  EXPECT_EQ(l.type, 2);
  ExpectVec4(l.colour, {0.9f, 0.8f, 0.7f}, 0.0f);
  EXPECT_EQ(l.value, 1.5f);
  EXPECT_EQ(l.value2, 0.5f);
  // The description gives the angle in radians and the reader stores degrees; the result must be
  // exactly 180 after rounding to float.
  EXPECT_EQ(l.angleDegrees, 180.0f);  // π radians
  ExpectVec(l.position, {10, 20, 30});
  ExpectVec(l.scale, {1, 2, 3});
  // The description sets no attenuation; these are the values a light has after reading.
  ExpectVec(l.attenuation, {1.0f, 0.0001f, 0.0f});
  EXPECT_FALSE(l.animated);
}

TEST(C4eReader, EmptySceneHasOnlyTheEnvironment) {
  c4eSceneDesc desc;
  std::vector<uint8_t> bytes = c4eWriteScene(desc);
  bytes.insert(bytes.end(), {1, 2, 3});  // trailing bytes are ignored
  const auto scene = ReadBack(bytes);
  EXPECT_EQ(scene->name, L"");
  EXPECT_TRUE(scene->materials.empty() && scene->polyobjects.empty() && scene->cameras.empty() &&
              scene->lights.empty());
  ASSERT_NE(scene->environment, nullptr);
  // With no tracks and no morph frames there is no last key, so the end time must come out as 0.
  scene->ComputeEndTime();
  EXPECT_EQ(scene->endTime, 0u);
}

TEST(C4eReader, MaterialWithAllBlocksAbsentHasTheMinimalSize) {
  c4eSceneDesc desc;
  desc.materials.resize(1);
  const size_t withMaterial = c4eWriteScene(desc).size();
  desc.materials.clear();
  // Subtracting the size of the scene without the material leaves 53 bytes: two four-byte fields,
  // an empty name of five bytes, and five bytes for each of the eight absent blocks. A name takes
  // its length plus five bytes.
  EXPECT_EQ(withMaterial - c4eWriteScene(desc).size(), 4u + 4u + 5u + 8u * 5u);
}

TEST(C4eReader, NameTagsAreCaseSensitiveSubstrings) {
  struct Case {
    const char* name;
    // The expected flags, in this order; the tags in a name may stand in any order and anywhere in
    // it, as the last case shows.
    uint8_t flare, fresnel, wn, wi;
  } cases[] = {
      {"a[fresnel]b[wi]c", 0, 1, 0, 1},
      {"[flare]", 1, 0, 0, 0},
      {"[FLARE][Wn]", 0, 0, 0, 0},
      {"x[wn]", 0, 0, 1, 0},
      {"[wi][wn][flare][fresnel]", 1, 1, 1, 1},
  };
  for (const Case& c : cases) {
    c4eSceneDesc desc;
    c4ePolyObjectDesc o;
    o.name = c.name;
    // An object without geometry needs no mesh, so the name is the only thing that differs between
    // cases.
    o.noGeometry = 1;
    desc.polyobjects.push_back(o);
    const auto scene = ReadBack(desc);
    const c4ePolyObject& p = *scene->polyobjects[0];
    EXPECT_EQ(p.flare, c.flare) << c.name;
    EXPECT_EQ(p.fresnel, c.fresnel) << c.name;
    EXPECT_EQ(p.wn, c.wn) << c.name;
    EXPECT_EQ(p.wi, c.wi) << c.name;
  }
}

TEST(C4eReader, CubeMapNamesEndInDds) {
  // The rule these cases pin down: up to three characters after the last dot are replaced by
  // "dds". In "sky.jpeg" that replaces "jpe" and leaves the "g", giving "sky.ddsg"; in "a.b.p"
  // only the "p" is there to replace. A name without a dot stays as it is.
  EXPECT_EQ(c4eCubeMapName(L"sky.png"), L"sky.dds");
  EXPECT_EQ(c4eCubeMapName(L"sky.jpeg"), L"sky.ddsg");
  EXPECT_EQ(c4eCubeMapName(L"sky"), L"sky");
  EXPECT_EQ(c4eCubeMapName(L"a.b.p"), L"a.b.dds");
  EXPECT_EQ(c4eCubeMapName(L"sky."), L"sky.dds");
}

TEST(C4eReader, NoneMaterialHasNoTilingFieldsAndNoGeometryEndsAfterTheTrack) {
  c4eSceneDesc desc;
  c4ePolyObjectDesc o;
  o.name = "dummy";
  // A flag of 3 has the same effect as 1 and must also come back as 3, not reduced to 1.
  o.noGeometry = 3;
  o.materialName = "none";
  o.uvTiling = {5.0f, 5.0f};  // not written for "none"
  o.track.present = 1;
  o.track.keys = {Key(0, 2, {0, 0, 0})};
  o.vertices = {{1, 2, 3}};  // not written without geometry
  desc.polyobjects.push_back(o);
  // The camera checks the reader's position: if it expected tiling or mesh data after the object's
  // track, it would miss the camera's tag and fail.
  c4eCameraDesc c;
  c.name = "after";
  desc.cameras.push_back(c);

  std::vector<c4eFileMark> marks;
  const std::vector<uint8_t> bytes = c4eWriteScene(desc, &marks);
  // With one object and cameras as the next section, the distance between the two section offsets
  // is the size of that object's record. It comes to 129 bytes: "dummy" takes 5 + 5, "none" takes
  // 4 + 5, and the key takes 44, made of two four-byte numbers and three 12-byte vectors.
  size_t objects = 0, cameras = 0;
  for (const c4eFileMark& mark : marks) {
    if (mark.what == "section" && mark.label == c4eFormat::kLabelPolyObjects) objects = mark.offset;
    if (mark.what == "section" && mark.label == c4eFormat::kLabelCameras) cameras = mark.offset;
  }
  // tag, index, name "dummy", flag, two ids, "none", three vectors, track with one key.
  EXPECT_EQ(cameras - objects, 4u + 4u + 10u + 1u + 16u + 9u + 36u + 1u + 4u + 44u);

  const auto scene = ReadBack(bytes);
  EXPECT_EQ(scene->polyobjects[0]->noGeometry, 3);
  EXPECT_EQ(scene->polyobjects[0]->uvTiling, D3DXVECTOR2(0.0f, 0.0f));
  EXPECT_EQ(scene->polyobjects[0]->vertexCount, 0u);
  EXPECT_EQ(scene->cameras[0]->name, L"after");
}

TEST(C4eReader, WrongMagicOrTagFailsWithItsLabel) {
  const std::vector<uint8_t> good = c4eWriteScene(SmallScene());
  // The offsets come from a second write of the same scene and are applied to the first result,
  // which relies on both writes giving the same layout.
  std::vector<c4eFileMark> marks;
  c4eWriteScene(SmallScene(), &marks);
  // The untouched file must load; otherwise the failures below would prove nothing.
  EXPECT_EQ(FailureLabel(good), L"");

  std::vector<uint8_t> swapped = good;  // magic words in another order
  // Exchanges the first two four-byte words, so both are still present but in the wrong places.
  std::swap_ranges(swapped.begin(), swapped.begin() + 4, swapped.begin() + 4);
  EXPECT_EQ(FailureLabel(swapped), L"file format");
  std::vector<uint8_t> bigEndian = good;
  bigEndian[0] = 0x00;
  bigEndian[1] = 0x00;
  bigEndian[2] = 0x13;
  bigEndian[3] = 0x37;
  EXPECT_EQ(FailureLabel(bigEndian), L"file format");

  // Corrupting the tag at the start of each section fails with that section's label.
  for (const c4eFileMark& mark : marks) {
    // A tag takes four bytes; a mark with fewer left after it is skipped, which also keeps the
    // index below in range.
    if (mark.what != "section" || mark.offset + 4 > good.size()) continue;
    std::vector<uint8_t> bad = good;
    // Flipping one bit is sure to change the byte, whatever its value.
    bad[mark.offset] ^= 0x40;
    EXPECT_EQ(FailureLabel(bad), mark.label) << "offset " << mark.offset;
  }
}

TEST(C4eReader, TruncatedFileFailsWithTheLabelOfTheSectionBeingRead) {
  const c4eSceneDesc desc = RichScene();
  std::vector<c4eFileMark> marks;
  const std::vector<uint8_t> bytes = c4eWriteScene(desc, &marks);
  std::vector<std::pair<size_t, std::wstring>> sections;
  for (const c4eFileMark& mark : marks)
    if (mark.what == "section") sections.push_back({mark.offset, mark.label});
  // The first read that does not fit belongs to the last section starting at or before
  // the cut.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    // Ends up as the label of the last section that starts at or before the cut, which relies on
    // the marks being in ascending order. If a section starts at byte 8, a cut at 8 leaves
    // everything before it whole, so the read of its own first field is the one that fails.
    std::wstring expected;
    for (const auto& [offset, label] : sections)
      if (offset <= cut) expected = label;
    // At cut 0 this is an empty vector, which must fail with the label of the first section.
    const std::vector<uint8_t> cutBytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(FailureLabel(cutBytes), expected) << "cut at " << cut;
  }
  // The full length is outside the loop and is the one case that must succeed.
  EXPECT_EQ(FailureLabel(bytes), L"");
}

TEST(C4eReader, OversizedCountsFailBeforeAllocating) {
  std::vector<c4eFileMark> marks;
  const std::vector<uint8_t> bytes = c4eWriteScene(RichScene(), &marks);
  // Counted so that the check at the end fails if the writer stops reporting count marks, since
  // the loop would then pass without testing anything.
  size_t counts = 0;
  for (const c4eFileMark& mark : marks) {
    if (mark.what == "section") continue;
    ++counts;
    // The largest positive signed value, a value that is -1 when read as signed, and one that
    // wraps in 32-bit size arithmetic: 0x10000000 times 16 bytes is 0. Each must be refused with
    // the label of the section holding the count.
    for (uint32_t value : {0x7FFFFFFFu, 0xFFFFFFFFu, 0x10000000u}) {
      std::vector<uint8_t> bad = bytes;
      // Writes the count lowest byte first, so 0x10000000 becomes 00 00 00 10.
      for (int i = 0; i < 4; ++i) bad[mark.offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
      EXPECT_EQ(FailureLabel(bad), mark.label) << mark.what << " = " << value;
    }
  }
  // The rich scene has the four list counts and key, morph, vertex, triangle and include
  // counts.
  EXPECT_GE(counts, 9u);
}

TEST(C4eReader, MeshesThatBreakTheIndexRulesAreRejected) {
  struct Case {
    const char* what;
    // Each case breaks one rule in a valid triangle. With three vertices the allowed corners are 0
    // to 2, so 3 is the first one out of range, and -1 covers the other end.
    void (*change)(c4ePolyObjectDesc&);
  } cases[] = {
      {"corner beyond the vertex list", [](c4ePolyObjectDesc& o) { o.triangles[0][2] = 3; }},
      {"negative corner", [](c4ePolyObjectDesc& o) { o.triangles[0][0] = -1; }},
      {"morph frame with fewer vertices",
       [](c4ePolyObjectDesc& o) {
         o.hasMorph = 1;
         // The first frame is correct and the second has one vertex instead of three, so checking
         // only the first frame would not catch it.
         o.morphFrames = {{0, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {1, 2, {{0, 0, 0}}}};
       }},
      {"morph frame with more vertices",
       [](c4ePolyObjectDesc& o) {
         o.hasMorph = 1;
         o.morphFrames = {{0, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}}}};
       }},
  };
  for (const Case& c : cases) {
    // Built anew for each case, so that one case's change doesn't carry over into the next.
    c4eSceneDesc desc = SmallScene();
    c.change(desc.polyobjects[0]);
    // The writer puts the broken mesh into the file as described; it is the reader that refuses
    // it, while reading the polyobjects section.
    EXPECT_EQ(FailureLabel(c4eWriteScene(desc)), L"polyobjects") << c.what;
  }
}
