// The animation step: scene clock, cues, roll, shake, transform tracks, parents, lights,
// the current camera, material levels, vertex animation and the end time.
#include <gtest/gtest.h>

#include <cmath>

#include "c4e_fixture.h"
#include "core/sysException.h"
#include "core/sysRandom.h"

using namespace c4etest;

namespace {

constexpr float kPi = 3.14159265358979f;

// Compares each component against an absolute tolerance, so the default 1e-5 suits values of a few
// units; matrix results in the hundreds need a looser one.
void ExpectNear(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

// A node with a two-key track from frame 0 to frame 10 (0 to 400 ms).
std::unique_ptr<c4eNode> TwoKeyNode(int32_t interpolation) {
  // The node's own position, scale and orientation are left as constructed, so a test can tell
  // values written by the evaluation from values that were there before.
  auto node = std::make_unique<c4eNode>();
  node->animated = true;
  node->track = std::make_unique<c4eTrack>();
  c4eKey a, b;
  a.frame = 0;
  a.time = 0;
  a.interpolation = interpolation;
  a.scale = {1, 1, 1};
  b.frame = 10;
  b.time = 400;
  b.interpolation = interpolation;
  b.position = {4, 8, -4};
  // The key stores the angle with the opposite sign to the resulting yaw: −π/2 here becomes an
  // orientation with y = sin(π/4), which the hold test checks.
  b.rotation = {-kPi / 2, 0, 0};  // yaw = +π/2
  b.scale = {3, 3, 3};
  node->track->keys = {a, b};
  // The count is stored beside the vector, so a test that resizes the keys has to set it again as
  // well.
  node->track->keyCount = 2;
  return node;
}

// The due time is compared with the timer's time, not with the scene's own clock. The jump is
// given in frames of 40 ms; kC4eCueNoJump stands for a cue without one.
sysCuePayload Cue(int64_t due, int32_t camera, float speed, int32_t jump) {
  sysCuePayload p;
  p.SetDue(due);
  p.SetInt(kC4eCueCamera, camera);
  p.SetFloat(kC4eCueSpeed, speed);
  p.SetInt(kC4eCueJumpFrame, jump);
  return p;
}

}  // namespace

TEST(C4eAnimation, ClockAdvancesByDeltaTimesSpeedAndRestarts) {
  // The step is delta × speed truncated towards zero, and a result beyond the end restarts at 0.
  // In the last row INT64_MAX × 4 is capped at 2^63 − 1, and the starting time of 1 brings it to
  // 2^63; its end is UINT64_MAX so that no restart hides the sum.
  struct Case {
    uint64_t time;
    int64_t delta;
    float speed;
    uint64_t end;
    uint64_t expected;
  } cases[] = {
      {100, 16, 1.0f, 4000, 116},
      {100, 16, 1.1f, 4000, 117},  // 17.6 truncated
      {100, 16, -1.1f, 4000, 83},  // 17 backwards
      {10, 16, -1.1f, 4000, 0},    // below zero wraps, which is beyond the end
      {3990, 16, 1.0f, 4000, 0},   // the overshoot is dropped
      {3983, 16, 1.0f, 4000, 3999},
      {0, 16, 1.0f, 0, 0},         // no animation: stays at 0
      {500, 16, 0.0f, 4000, 500},
      {1, INT64_MAX, 4.0f, UINT64_MAX, 1ull << 63},  // saturates instead of overflowing
  };
  for (const Case& c : cases)
    EXPECT_EQ(c4eAdvanceClock(c.time, c.delta, c.speed, c.end), c.expected)
        << c.time << " + " << c.delta << " × " << c.speed;
}

TEST(C4eAnimation, TrackInterpolationOnHandComputedKeys) {
  // A quarter of the way to a yaw of π/2 is π/8, and a quaternion holds half the angle, hence
  // π/16.
  const D3DXQUATERNION eighthTurn(0.0f, std::sin(kPi / 16), 0.0f, std::cos(kPi / 16));
  struct Case {
    int32_t interpolation;
    D3DXVECTOR3 position;
    float scale;
    // Hermite and linear share one expected rotation: the easing weights shape position and scale,
    // while the slerp takes the plain fraction 0.25.
    bool slerp;
  } cases[] = {
      // f = 0.25: Hermite weights 0.84375 / 0.15625.
      {eInterpolationHermite, {0.625f, 1.25f, -0.625f}, 1.3125f, true},
      {eInterpolationLinear, {1.0f, 2.0f, -1.0f}, 1.5f, true},
      {eInterpolationStep, {0.0f, 0.0f, 0.0f}, 1.0f, false},
  };
  for (const Case& c : cases) {
    auto node = TwoKeyNode(c.interpolation);
    // Time 100 of 400 gives f = 0.25. The second key's Hermite weight is 3f² − 2f³ = 0.15625, so x
    // = 4 × 0.15625 = 0.625 and scale = 1 + 2 × 0.15625 = 1.3125.
    c4eEvaluateTrack(*node, 100);
    ExpectNear(node->position, c.position);
    ExpectNear(node->scale, {c.scale, c.scale, c.scale});
    const D3DXQUATERNION expected = c.slerp ? eighthTurn : D3DXQUATERNION(0, 0, 0, 1);
    EXPECT_NEAR(node->orientation.x, expected.x, 1e-5f) << c.interpolation;
    EXPECT_NEAR(node->orientation.y, expected.y, 1e-5f) << c.interpolation;
    EXPECT_NEAR(node->orientation.w, expected.w, 1e-5f) << c.interpolation;
  }
  // An unknown code leaves the evaluated values as they were.
  auto node = TwoKeyNode(7);
  c4eEvaluateTrack(*node, 100);
  ExpectNear(node->position, {0, 0, 0});
  // Both keys have a scale of at least 1, so a zero scale shows that neither of them was applied.
  ExpectNear(node->scale, {0, 0, 0});
}

TEST(C4eAnimation, TimesAtOrAfterTheLastKeyHoldIt) {
  // The last key's exact time, one past it and one far beyond: evaluating a track does not wrap
  // the time, restarting is left to the scene clock.
  for (uint64_t time : {400u, 401u, 100000u}) {
    auto node = TwoKeyNode(eInterpolationHermite);
    c4eEvaluateTrack(*node, time);
    ExpectNear(node->position, {4, 8, -4});
    ExpectNear(node->scale, {3, 3, 3});
    EXPECT_NEAR(node->orientation.y, std::sin(kPi / 4), 1e-5f);
  }
}

TEST(C4eAnimation, OneKeyTrackEvaluatesToTheInitialValues) {
  auto node = TwoKeyNode(eInterpolationLinear);
  node->track->keys.resize(1);
  node->track->keyCount = 1;
  // A scale that is neither the key's 1 nor the expected 0, so the check proves that the
  // evaluation overwrote it and did not take the key's value.
  node->scale = {2, 2, 2};
  c4eEvaluateTrack(*node, 0);
  ExpectNear(node->scale, {0, 0, 0});
  EXPECT_EQ(node->orientation, D3DXQUATERNION(0, 0, 0, 1));
}

// Objects are updated in list order, and a child multiplies by whatever world matrix its parent
// holds at that moment. A child listed first therefore sees the parent's matrix from the previous
// update.
TEST(C4eAnimation, ParentLaterInTheListLagsOneUpdate) {
  TimerScope timer;
  c4eSceneDesc desc;
  c4ePolyObjectDesc child;
  child.name = "child";
  child.noGeometry = 1;
  child.id = 1;
  child.parentId = 2;
  c4ePolyObjectDesc parent;
  parent.name = "parent";
  parent.noGeometry = 1;
  parent.id = 2;
  parent.track.present = 1;
  parent.track.keys = {Key(0, 2, {0, 0, 0}), Key(100, 2, {400, 0, 0})};  // 1 unit per 10 ms
  desc.polyobjects = {child, parent};
  // The list holds copies by now, so the child's track has to be set through the list and not on
  // the local variable.
  desc.polyobjects[0].track.present = 1;
  desc.polyobjects[0].track.keys = {Key(0, 3, {0, 1, 0}), Key(100, 3, {0, 1, 0})};
  auto scene = ReadBack(desc);
  // Needed before the first update: with an end time of 0 the clock would stay at 0 and nothing
  // would move.
  scene->ComputeEndTime();
  ASSERT_EQ(scene->endTime, 4000u);

  timer.Set(0, 100);
  scene->Update();  // scene time 100: parent at x = 10, child still under the identity
  EXPECT_NEAR(scene->polyobjects[1]->world._41, 10.0f, 1e-4f);
  EXPECT_NEAR(scene->polyobjects[0]->world._41, 0.0f, 1e-4f);
  EXPECT_NEAR(scene->polyobjects[0]->world._42, 1.0f, 1e-4f);
  scene->Update();  // scene time 200: child follows the parent's matrix of time 100
  EXPECT_NEAR(scene->polyobjects[1]->world._41, 20.0f, 1e-4f);
  EXPECT_NEAR(scene->polyobjects[0]->world._41, 10.0f, 1e-4f);
}

TEST(C4eAnimation, CuesJumpSwitchCamerasAndSetSpeed) {
  TimerScope timer;
  c4eSceneDesc desc = SmallScene();
  desc.cameras.push_back(desc.cameras[0]);
  desc.polyobjects[0].track.present = 1;
  // Long enough that the jump to 4000 ms and the steps after it stay below the end and do not
  // restart the clock.
  desc.polyobjects[0].track.keys = {Key(0, 2, {0, 0, 0}), Key(200, 2, {0, 0, 0})};  // 8000 ms
  auto scene = ReadBack(desc);
  scene->ComputeEndTime();
  // Both cues are due at 50, but an update takes only one, in the order they were added, so the
  // second waits for the next update.
  scene->cueTrack.AddCue(Cue(50, 1, 2.0f, 100));
  scene->cueTrack.AddCue(Cue(50, 0, 0.0f, kC4eCueNoJump));

  timer.Set(10, 10);
  scene->Update();
  EXPECT_EQ(scene->time, 10u);
  timer.Set(60, 16);
  scene->Update();  // the jump: frame 100 = 4000 ms, camera 1, speed 2, then the clock
  EXPECT_EQ(scene->currentCamera, 1);
  // The cue is applied before the clock advances, so the new speed already counts: 4000 + 16 × 2 =
  // 4032.
  EXPECT_EQ(scene->time, 4032u);
  timer.Set(76, 16);
  scene->Update();  // the second cue, due at the same instant: speed 0, camera ignored
  EXPECT_EQ(scene->currentCamera, 1);
  EXPECT_EQ(scene->speed, 0.0f);
  // Speed 0 takes effect in the same update; with the old speed the clock would have reached 4064.
  EXPECT_EQ(scene->time, 4032u);
  timer.Set(92, 16);
  scene->Update();
  EXPECT_EQ(scene->time, 4032u);
}

TEST(C4eAnimation, RollShakeAndMaterialCurves) {
  TimerScope timer;
  auto scene = ReadBack(SmallScene());
  // Roll curves are in degrees and the scene's roll in radians, so 90 comes out as π/2.
  scene->rollCurve.AddSegment(eCurveHold, 0, 100, 90.0f, 90.0f);
  scene->shakeCurve.AddSegment(eCurveHold, 0, 100, 2.0f, 2.0f);
  // Curves run on the timer's time: at 50 of 0 to 100 the level is halfway, 0.5.
  scene->materials[0]->curve.AddSegment(eCurveLinear, 0, 100, 0.0f, 1.0f);

  timer.Set(50, 16);
  sysSrand(1337);
  scene->Update();
  EXPECT_NEAR(scene->roll, kPi / 2, 1e-6f);
  EXPECT_FLOAT_EQ(scene->materials[0]->block1.level, 0.5f);
  for (float c : {scene->shake.x, scene->shake.y, scene->shake.z}) {
    EXPECT_GE(c, 0.0f);
    EXPECT_LE(c, 1.0f);
  }
  // Six draws per update.
  sysSrand(1337);
  for (int i = 0; i < 6; ++i) sysRand();
  const int seventh = sysRand();
  sysSrand(1337);
  // A delta of 0 stops the scene clock, but at time 50 the curves are still active, so the shake
  // draws its numbers.
  timer.Set(50, 0);
  scene->Update();
  // The next number is the seventh of the seed only if the update drew exactly six; another count
  // would shift every later user of the shared generator.
  EXPECT_EQ(sysRand(), seventh);

  timer.Set(200, 16);  // every curve inactive: no roll, no shake, the level stays
  scene->Update();
  EXPECT_EQ(scene->roll, 0.0f);
  EXPECT_EQ(scene->shake, D3DXVECTOR3());
  EXPECT_FLOAT_EQ(scene->materials[0]->block1.level, 0.5f);
}

TEST(C4eAnimation, LightsPointAtTheirTargetAndTheCameraLooksAlongItsOrientation) {
  TimerScope timer;
  c4eSceneDesc desc = SmallScene();
  desc.polyobjects[0].position = {0, 0, 3};
  desc.lights[0].position = {0, 4, 3};
  desc.cameras[0].rotation = {-kPi / 2, 0, 0};  // yaw +π/2: looks along +x
  auto scene = ReadBack(desc);
  timer.Set(0, 16);
  scene->Update();
  // From (0, 4, 3) to the object at (0, 0, 3) is (0, −4, 0), normalized to (0, −1, 0).
  ExpectNear(scene->lights[0]->direction, {0, -1, 0});
  const D3DXMATRIX& view = scene->cameras[0]->view;
  // The eye (0, 0, −5) maps to the origin, a point ahead on +x to +z in view space.
  D3DXVECTOR3 ahead(1, 0, -5), out;
  D3DXVec3TransformCoord(&out, &ahead, &view);
  ExpectNear(out, {0, 0, 1});

  // No object has this id; the update must throw instead of keeping the old direction.
  scene->lights[0]->targetId = c4eMakeId(99, 0);
  EXPECT_THROW(scene->Update(), sysException);
}

TEST(C4eAnimation, CameraIndexOutsideTheListIsLeftAlone) {
  TimerScope timer;
  auto scene = ReadBack(SmallScene());
  // Below the list, just past its single camera, and far past it.
  for (int32_t index : {-1, 1, 1000}) {
    scene->currentCamera = index;
    timer.Set(0, 16);
    scene->Update();
    EXPECT_EQ(scene->CurrentCamera(), nullptr);
  }
}

TEST(C4eAnimation, VertexAnimationHoldsOutsideItsFrames) {
  c4ePolyObject o;
  o.hasMorph = 1;
  // One vertex: the output arrays are sized before the evaluation, three floats each.
  o.morphPositions.assign(3, 0.0f);
  o.morphNormals.assign(3, 0.0f);
  c4eMorphFrame a, b;
  // The first frame is not at 0, so time 0 tests the hold before it; held times still return true.
  a.time = 400;
  a.interpolation = eInterpolationHermite;
  a.positions = {1, 1, 1};
  a.normals = {0, 0, 1};
  b.time = 800;
  b.positions = {3, 3, 3};
  b.normals = {0, 1, 0};
  o.morphFrames = {a, b};
  struct Case {
    uint64_t time;
    float expected;
  } cases[] = {{0, 1.0f}, {400, 1.0f}, {600, 2.0f}, {800, 3.0f}, {5000, 3.0f}};
  for (const Case& c : cases) {
    ASSERT_TRUE(c4eEvaluateMorph(o, c.time));
    // At 600 the fraction is 0.5, where the Hermite weight is 0.5 too: 1 and 3 give 2.
    EXPECT_NEAR(o.morphPositions[0], c.expected, 1e-6f) << c.time;
  }
  o.morphFrames.resize(1);
  EXPECT_FALSE(c4eEvaluateMorph(o, 0));  // fewer than two frames: nothing to do
}

TEST(C4eAnimation, EndTimeIsTheLatestLastKeyOrFrame) {
  c4eSceneDesc desc = SmallScene();
  desc.polyobjects[0].track.present = 1;
  desc.polyobjects[0].track.keys = {Key(0, 2, {}), Key(50, 2, {})};
  desc.polyobjects[0].hasMorph = 1;
  desc.polyobjects[0].morphFrames = {{0, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
                                     {120, 2, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}};
  desc.cameras[0].track.present = 1;
  desc.cameras[0].track.keys = {Key(0, 2, {}), Key(100, 2, {})};
  desc.lights[0].track.present = 1;  // a track without keys adds nothing
  auto scene = ReadBack(desc);
  scene->ComputeEndTime();
  // At 40 ms a frame the object track ends at 2000, the camera track at 4000 and the vertex
  // animation at 120 × 40 = 4800, which wins.
  EXPECT_EQ(scene->endTime, 4800u);
}
