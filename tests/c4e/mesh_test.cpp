// Expansion of meshes into the 76-byte vertex list: normals, tangent frames, tiling,
// colours, vertex numbers, shared corners, and the vertex animation's preparation and
// refill.
#include <gtest/gtest.h>

#include <cmath>

#include "c4e_fixture.h"

using namespace c4etest;

namespace {

void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance = 1e-6f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// Reads a one-object scene and links the object to the scene's first material.
std::unique_ptr<c4eScene> MeshScene(const c4ePolyObjectDesc& object, bool withMaterial = true) {
  c4eSceneDesc desc;
  if (withMaterial) {
    c4eMaterialDesc m;
    m.name = object.materialName;
    m.block1.present = 1;
    m.block1.colour = {0.5f, 0.25f, 1.0f};
    desc.materials.push_back(m);
  }
  desc.polyobjects.push_back(object);
  auto scene = ReadBack(desc);
  if (withMaterial) scene->polyobjects[0]->material = scene->materials[0].get();
  return scene;
}

}  // namespace

TEST(C4eMesh, SingleTriangleHasTheExpectedFrame) {
  const auto scene = MeshScene(Triangle("t", 1, "m"));
  c4ePolyObject& o = *scene->polyobjects[0];
  const std::vector<c4eGpuVertex> v = o.BuildVertices();
  ASSERT_EQ(v.size(), 3u);
  for (const c4eGpuVertex& corner : v) {
    ExpectNear(corner.normal, {0, 0, 1});
    ExpectNear(corner.tangent, {1, 0, 0});
    ExpectNear(corner.binormal, {0, 1, 0});
    EXPECT_EQ(corner.colour, D3DXVECTOR4(0.5f, 0.25f, 1.0f, 0.0f));
  }
  ExpectNear(v[1].position, {1, 0, 0});
  EXPECT_EQ(v[2].texcoord, D3DXVECTOR2(0.0f, 1.0f));
  ExpectNear(o.faces[0].normal, {0, 0, 1});
}

TEST(C4eMesh, SmoothAndFlatNormalsOnASharedEdge) {
  // Two triangles folded 90° along the edge from (0,0,0) to (0,1,0).
  c4ePolyObjectDesc desc = Triangle("fold", 1, "m");
  desc.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  desc.triangles = {{0, 1, 2}, {0, 3, 1}};
  desc.triangleUVs = {c4eFaceUV{0, 0, 0, 1, 1, 0}, c4eFaceUV{0, 0, 1, 0, 0, 1}};
  const D3DXVECTOR3 n0(0, 0, -1), n1(-1, 0, 0);
  const float h = std::sqrt(0.5f);

  for (uint8_t smooth : {uint8_t{0}, uint8_t{1}}) {
    desc.smooth = smooth;
    const auto scene = MeshScene(desc);
    const std::vector<c4eGpuVertex> v = scene->polyobjects[0]->BuildVertices();
    ASSERT_EQ(v.size(), 6u);
    if (smooth == 0) {
      for (int k = 0; k < 3; ++k) ExpectNear(v[k].normal, n0);
      for (int k = 3; k < 6; ++k) ExpectNear(v[k].normal, n1);
    } else {
      // Shared corners (file vertices 0 and 1) carry the normalised sum in both triangles.
      for (int k : {0, 1, 3, 5}) ExpectNear(v[k].normal, {-h, 0, -h});
      ExpectNear(v[2].normal, n0);
      ExpectNear(v[4].normal, n1);
    }
    // The vertex-index field is the corner's file vertex, not 3t + k.
    EXPECT_EQ(v[4].vertexIndex, 3u);
    EXPECT_EQ(v[5].vertexIndex, 1u);
  }
}

TEST(C4eMesh, CornersEqualInWhatTheShadersReadShareOneVertex) {
  // The fold again: file vertices 0 and 1 are corners of both triangles, with the same
  // texture coordinates in each; the face tangents differ.
  c4ePolyObjectDesc desc = Triangle("fold", 1, "m");
  desc.vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  desc.triangles = {{0, 1, 2}, {0, 3, 1}};
  desc.triangleUVs = {c4eFaceUV{0, 0, 0, 1, 1, 0}, c4eFaceUV{0, 0, 1, 0, 0, 1}};
  const struct {
    uint8_t smooth;
    bool tangentFrame;
    size_t vertices;
  } cases[] = {{1, false, 4}, {0, false, 6}, {1, true, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "smooth " << int{c.smooth} << ", tangent frame " << c.tangentFrame);
    desc.smooth = c.smooth;
    const auto scene = MeshScene(desc);
    const std::vector<c4eGpuVertex> corners = scene->polyobjects[0]->BuildVertices();
    std::vector<c4eGpuVertex> vertices = corners;
    std::vector<uint32_t> indices;
    c4eShareCorners(vertices, indices, c.tangentFrame);
    EXPECT_EQ(vertices.size(), c.vertices);
    ASSERT_EQ(indices.size(), corners.size());
    for (size_t k = 0; k < corners.size(); ++k) {
      ASSERT_LT(indices[k], vertices.size());
      const c4eGpuVertex& v = vertices[indices[k]];
      EXPECT_EQ(v.position, corners[k].position);
      EXPECT_EQ(v.normal, corners[k].normal);
      EXPECT_EQ(v.texcoord, corners[k].texcoord);
      EXPECT_EQ(v.vertexIndex, corners[k].vertexIndex);
      EXPECT_EQ(v.tangent, c.tangentFrame ? corners[k].tangent : D3DXVECTOR3());
    }
  }
}

TEST(C4eMesh, TilingScalesCoordinatesAndNoneZeroesThem) {
  c4ePolyObjectDesc desc = Triangle("t", 1, "m");
  desc.uvTiling = {2.0f, 3.0f};
  auto scene = MeshScene(desc);
  std::vector<c4eGpuVertex> v = scene->polyobjects[0]->BuildVertices();
  EXPECT_EQ(v[1].texcoord, D3DXVECTOR2(2.0f, 0.0f));
  EXPECT_EQ(v[2].texcoord, D3DXVECTOR2(0.0f, 3.0f));

  // A material named "none" links, but the file holds no tiling: every coordinate is 0.
  desc.materialName = "none";
  scene = MeshScene(desc);
  v = scene->polyobjects[0]->BuildVertices();
  for (const c4eGpuVertex& corner : v) EXPECT_EQ(corner.texcoord, D3DXVECTOR2(0.0f, 0.0f));
  ExpectNear(v[0].normal, {0, 0, 1});  // degenerate coordinates: zero tangent frame, finite
  ExpectNear(v[0].tangent, {0, 0, 0});
  ExpectNear(v[0].binormal, {0, 0, 0});
}

TEST(C4eMesh, MeshWithoutMaterialGetsTheFallbackColour) {
  const auto scene = MeshScene(Triangle("t", 1, "missing"), false);
  const std::vector<c4eGpuVertex> v = scene->polyobjects[0]->BuildVertices();
  for (const c4eGpuVertex& corner : v) EXPECT_EQ(corner.colour, kC4eFallbackColour);
}

TEST(C4eMesh, MorphPreparationAndRefill) {
  c4ePolyObjectDesc desc = Triangle("m", 1, "m");
  desc.hasMorph = 1;
  desc.morphFrames = {{0, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {10, 2, {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}}}};
  const auto scene = MeshScene(desc);
  c4ePolyObject& o = *scene->polyobjects[0];
  o.morphPositions.assign(9, 0.0f);
  o.morphNormals.assign(9, 0.0f);
  o.BuildVertices();

  // Frame normals are accumulated per frame and normalised.
  EXPECT_EQ(o.morphFrames[0].normals, (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1}));
  EXPECT_NEAR(o.morphFrames[1].normals[0], -1.0f, 1e-6f);
  // The unchanging parts of cpuVertices are filled, positions are not.
  ASSERT_EQ(o.cpuVertices.size(), 3u);
  EXPECT_EQ(o.cpuVertices[1].texcoord, D3DXVECTOR2(1.0f, 0.0f));
  EXPECT_EQ(o.cpuVertices[2].vertexIndex, 2u);
  EXPECT_EQ(o.cpuVertices[1].position, D3DXVECTOR3());
  EXPECT_FALSE(o.refilled);
  EXPECT_EQ(o.BufferContents()[1].position, D3DXVECTOR3(1, 0, 0));  // base mesh until the first refill

  // Halfway, linear: positions interpolate; flat normals are the normalised corner sum.
  ASSERT_TRUE(c4eEvaluateMorph(o, 200));
  o.RefillVertexBuffer(nullptr);
  ExpectNear(o.cpuVertices[1].position, {0.5f, 0.0f, 0.5f});
  const float h = std::sqrt(0.5f);
  ExpectNear(o.cpuVertices[0].normal, {-h, 0, h}, 1e-5f);
  EXPECT_EQ(o.cpuVertices[1].vertexIndex, 1u);
  EXPECT_TRUE(o.refilled);
  EXPECT_EQ(o.BufferContents()[1].position, o.cpuVertices[1].position);
}
