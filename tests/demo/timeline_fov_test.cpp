// The timeline's windows and the field-of-view curve at the instants that matter.
#include <gtest/gtest.h>

#include <cmath>

#include "demo/sysFOV.h"
#include "demo/sysTimeline.h"

namespace {

// The cases sit on both sides of a cut: 12799 still belongs to the first window and 12800 to the
// second. 2^32 guards against narrowing the time to 32 bits, which would turn it into 0 and so
// into the first window.
TEST(Timeline, WindowsAreHalfOpenAndEndAt86000) {
  const struct {
    int64_t t;
    sysSceneWindow window;
  } cases[] = {
      {0, sysSceneWindow::Kaleidoscope},   {12799, sysSceneWindow::Kaleidoscope},
      {12800, sysSceneWindow::Sun},        {25599, sysSceneWindow::Sun},
      {25600, sysSceneWindow::Hypercube},  {38400, sysSceneWindow::Shroom},
      {51200, sysSceneWindow::Ufo},        {64000, sysSceneWindow::Alien},
      {70799, sysSceneWindow::Alien},      {70800, sysSceneWindow::Greets},
      {85999, sysSceneWindow::Greets},     {86000, sysSceneWindow::None},
      {86001, sysSceneWindow::None},       {int64_t{1} << 32, sysSceneWindow::None},
      {-1, sysSceneWindow::None},
  };
  for (const auto& c : cases) EXPECT_EQ(SceneWindowAt(c.t), c.window) << "t = " << c.t;
}

// Unlike the timeline's windows, a curve segment includes its end: at 25600 the angle is still the
// 10° that the old segment ends on, and the next segment's 30° appears at 25601. The wider
// tolerance of 0.01 is for instants 1 ms into a segment, where the curve may have moved a little.
TEST(FieldOfView, CurveValuesAtCutsAndPeaks) {
  sysCurve curve;
  AddFovSegments(curve);
  ASSERT_EQ(curve.segments.size(), 14u);
  const struct {
    int64_t t;
    float degrees;
    float tolerance;
  } cases[] = {
      {0, 45.0f, 0.0f},       {12800, 45.0f, 0.0f},   {19300, 60.0f, 1e-4f},
      {24550, 60.0f, 1e-3f},  {25600, 10.0f, 1e-4f},  {25601, 30.0f, 0.01f},
      {38400, 120.0f, 1e-4f}, {38401, 10.0f, 0.01f},  {70800, 60.0f, 1e-4f},
      {70801, 45.0f, 0.0f},   {86000, 45.0f, 0.0f},
  };
  for (const auto& c : cases) EXPECT_NEAR(FovDegreesAt(curve, c.t), c.degrees, c.tolerance) << "t = " << c.t;
}

TEST(FieldOfView, ProjectionUsesTheAngleInRadiansAndTheScreenAspect) {
  const D3DXMATRIX m = FovProjection(90.0f, 1280, 720, 1.0f, 10000.0f);
  // cot(45°) = 1, so the x scale is the inverse aspect.
  EXPECT_NEAR(m._22, 1.0f, 1e-6f);
  EXPECT_NEAR(m._11, 720.0f / 1280.0f, 1e-6f);
  // Depth scale of a left-handed projection, far / (far − near) with near 1 and far 10000. The 1
  // in _34 copies the view depth into w for the perspective divide.
  EXPECT_NEAR(m._33, 10000.0f / 9999.0f, 1e-6f);
  EXPECT_EQ(m._34, 1.0f);
  // A 0 × 0 screen (no mode chosen) must not produce infinities.
  const D3DXMATRIX zero = FovProjection(45.0f, 0, 0, 1.0f, 10000.0f);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(zero.m[r][c]));
}

// The camera stands 10 units in front of the origin and looks along +z, so a light in the plane z
// = 0 has view depth 10 and its offset is simply divided by 10.
TEST(FieldOfView, LightPositionInScreenFractions) {
  const D3DXMATRIX projection = FovProjection(60.0f, 1280, 720, 1.0f, 10000.0f);
  D3DXMATRIX view, world;
  const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  const D3DXVIEWPORT viewport{0.0f, 0.0f, 1280.0f, 720.0f, 0.0f, 1.0f};
  // A light straight ahead is in the middle; one up and to the right lands up-right.
  D3DXMatrixTranslation(&world, 0, 0, 0);
  // The last two arguments are the inverse screen size, which turns the viewport's pixels into
  // fractions 0 … 1.
  D3DXVECTOR2 p = ScreenFraction(projection, view, world, viewport, 1.0f / 1280.0f, 1.0f / 720.0f);
  EXPECT_NEAR(p.x, 0.5f, 1e-5f);
  EXPECT_NEAR(p.y, 0.5f, 1e-5f);
  D3DXMatrixTranslation(&world, 2, 3, 0);
  p = ScreenFraction(projection, view, world, viewport, 1.0f / 1280.0f, 1.0f / 720.0f);
  // With a 60° field of view h is about 1.732, so the light at (2, 3) lands near x = 0.597 and y =
  // 0.240. The y term is subtracted because screen y grows downwards.
  const float h = 1.0f / std::tan(30.0f * 3.14159265f / 180.0f);  // cot of half the angle
  EXPECT_NEAR(p.x, 0.5f + 0.5f * (2.0f / 10.0f) * h * 720.0f / 1280.0f, 1e-4f);
  EXPECT_NEAR(p.y, 0.5f - 0.5f * (3.0f / 10.0f) * h, 1e-4f);
}

}  // namespace
