/*
 * Checks time-driven interpolation curves and one-shot cue lists at exact 64-bit times. A curve is
 * used in two steps: IsActive() picks the segment holding the given time and stores its index and
 * fraction, then Value() works from that stored state, so the order of calls matters. A cue track
 * is polled with Fire(), which marks one due cue per call and leaves its index for FiredPayload().
 * The last test runs both without a time argument, reading the global timer that the fixture
 * installs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/sysCueTrack.h"
#include "core/sysCurve.h"

TEST(Curve, CosineEaseAcrossAClosedSegment) {
  sysCurve curve;
  curve.AddSegment(eCurveCosine, 38400, 38800, 0.33f, 1.0f);
  struct Case {
    int64_t now;
    float value;
  };
  // The ease weight is (1 - cos(pi * fraction)) / 2. At 38500 the fraction is 0.25 and the weight
  // 0.14644661, giving about 0.428; halfway it is 0.5, giving 0.665. Both ends belong to the
  // segment.
  for (const Case& c : {Case{38400, 0.33f}, Case{38500, 0.33f + 0.67f * 0.14644661f}, Case{38600, 0.665f},
                        Case{38800, 1.0f}}) {
    ASSERT_TRUE(curve.IsActive(c.now)) << c.now;
    EXPECT_EQ(curve.currentSegment, 0);
    EXPECT_NEAR(curve.Value(), c.value, 1e-6f) << c.now;
  }
  // One unit outside either end is a miss, and a miss clears the selection left by the hits above.
  for (int64_t now : {int64_t{38399}, int64_t{38801}}) {
    EXPECT_FALSE(curve.IsActive(now));
    EXPECT_EQ(curve.currentSegment, -1);
    EXPECT_EQ(curve.fraction, 0.0f);
  }
}

TEST(Curve, ModesHoldLinearAndUnknown) {
  struct Case {
    int32_t mode;
    float value;
  };
  // At a quarter of the way hold keeps the start value and linear gives 2 + 2 * 0.25 = 2.5. An
  // unknown mode leaves the segment active but yields 0.
  for (const Case& c : {Case{eCurveHold, 2.0f}, Case{eCurveLinear, 2.5f}, Case{7, 0.0f}, Case{-1, 0.0f}}) {
    sysCurve curve;
    curve.AddSegment(c.mode, 1000, 1400, 2.0f, 4.0f);
    ASSERT_TRUE(curve.IsActive(1100));
    EXPECT_FLOAT_EQ(curve.fraction, 0.25f);
    EXPECT_FLOAT_EQ(curve.Value(), c.value) << c.mode;
  }
}

TEST(Curve, FirstContainingSegmentWins) {
  sysCurve curve;
  curve.AddSegment(eCurveLinear, 0, 100, 0.0f, 1.0f);
  curve.AddSegment(eCurveLinear, 100, 200, 5.0f, 6.0f);
  curve.AddSegment(eCurveHold, 150, 300, 9.0f, 9.0f);
  struct Case {
    int64_t now;
    int32_t segment;
    float value;
  };
  // Segments are searched in the order added. Time 100 ends the first and starts the second, so
  // the first wins with 1.0; 150 lies in the second and third, and the second gives 5.5.
  for (const Case& c : {Case{100, 0, 1.0f}, Case{101, 1, 5.01f}, Case{150, 1, 5.5f}, Case{250, 2, 9.0f}}) {
    ASSERT_TRUE(curve.IsActive(c.now));
    EXPECT_EQ(curve.currentSegment, c.segment) << c.now;
    EXPECT_NEAR(curve.Value(), c.value, 1e-6f) << c.now;
  }
  EXPECT_FALSE(curve.IsActive(-1));
  EXPECT_FALSE(curve.IsActive(301));
  EXPECT_EQ(curve.Value(), 0.0f);  // no segment selected: nothing to read
  EXPECT_FALSE(sysCurve().IsActive(0));
}

TEST(Curve, DegenerateAndExtremeRanges) {
  sysCurve curve;
  // With start equal to end the length is zero, so the fraction must come out as 0 and not from a
  // division by zero.
  curve.AddSegment(eCurveLinear, 500, 500, 3.0f, 8.0f);  // a single instant
  curve.AddSegment(eCurveLinear, 600, 599, 3.0f, 8.0f);  // end before start: never active
  ASSERT_TRUE(curve.IsActive(500));
  EXPECT_EQ(curve.fraction, 0.0f);
  EXPECT_EQ(curve.Value(), 3.0f);
  EXPECT_FALSE(curve.IsActive(599));

  sysCurve wide;
  // The length of this range, 2^64 - 1, does not fit a signed 64-bit integer, nor does the
  // distance from its start to 0. A plain signed subtraction would overflow.
  wide.AddSegment(eCurveLinear, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), 0.0f,
                  2.0f);
  ASSERT_TRUE(wide.IsActive(0));
  EXPECT_FLOAT_EQ(wide.fraction, 0.5f);
  EXPECT_FLOAT_EQ(wide.Value(), 1.0f);
}

// With a record of several pairs the caller passes each pair to Value(), and all share the one
// fraction: 0.25 takes alpha from 1 to 0.75 and x from 10 to 12.5.
TEST(Curve, LargerValueRecordInterpolatesEachPair) {
  struct Overlay {
    float alphaFrom, alphaTo;
    float xFrom, xTo;
  };
  sysCurveOf<Overlay> curve;
  curve.AddSegment(eCurveLinear, 0, 1000, Overlay{1.0f, 0.0f, 10.0f, 20.0f});
  ASSERT_TRUE(curve.IsActive(250));
  const sysCurveSegment<Overlay>* s = curve.CurrentSegment();
  ASSERT_NE(s, nullptr);
  EXPECT_FLOAT_EQ(curve.Value(s->values.alphaFrom, s->values.alphaTo), 0.75f);
  EXPECT_FLOAT_EQ(curve.Value(s->values.xFrom, s->values.xTo), 12.5f);
  EXPECT_FALSE(curve.IsActive(1001));
  EXPECT_EQ(curve.CurrentSegment(), nullptr);
}

namespace {

// Fields start at word 4 because the due time occupies words 2 and 3.
sysCuePayload SceneCue(int64_t due, int32_t camera, float speed, int32_t jumpFrame) {
  sysCuePayload p;
  p.SetDue(due);
  p.SetInt(4, camera);
  p.SetFloat(5, speed);
  p.SetInt(6, jumpFrame);
  return p;
}

// Points g_pTimer at a local timer for the test's lifetime.
class DemoClock : public ::testing::Test, public sysClockSource {
protected:
  void SetUp() override { g_pTimer = &timer; }
  // The timer is a member of the fixture, so the global pointer must not outlive it.
  void TearDown() override { g_pTimer = nullptr; }
  // The fixture is its own timer's clock source, and its counter stands still. Time moves only
  // when a test sets m_llElapsed.
  int64_t PerformanceFrequency() override { return 1000; }
  int64_t PerformanceCounter() override { return 0; }
  uint32_t TickCount() override { return 0; }
  sysTimer timer{*this};
};

}  // namespace

// A poll reports a single cue, so two cues due at 25600 need two polls at that time. Each is then
// spent, and a much later poll finds nothing.
TEST(CueTrack, CuesDueTogetherFireOnSuccessivePollsOnce) {
  sysCueTrack track;
  EXPECT_FALSE(track.Fire(0));
  track.AddCue(SceneCue(25600, 0, 1.0f, 0));
  track.AddCue(SceneCue(25600, 2, -1.1f, -1));
  EXPECT_FALSE(track.Fire(25599));
  EXPECT_EQ(track.firedIndex, -1);
  EXPECT_EQ(track.FiredPayload(), nullptr);

  ASSERT_TRUE(track.Fire(25600));
  EXPECT_EQ(track.firedIndex, 0);
  ASSERT_TRUE(track.Fire(25600));
  EXPECT_EQ(track.firedIndex, 1);
  const sysCuePayload* p = track.FiredPayload();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Int(4), 2);
  EXPECT_EQ(p->Float(5), -1.1f);
  EXPECT_EQ(p->Int(6), -1);
  EXPECT_FALSE(track.Fire(99999));
  EXPECT_EQ(track.firedIndex, -1);
  EXPECT_EQ(track.cues[0].fired, 1);
  EXPECT_EQ(track.cues[1].fired, 1);
}

TEST(CueTrack, ListOrderNotDueOrder) {
  sysCueTrack track;
  track.AddCue(SceneCue(500, 0, 1.0f, 0));
  track.AddCue(SceneCue(100, 0, 2.0f, 0));
  ASSERT_TRUE(track.Fire(200));  // only the second is due
  EXPECT_EQ(track.firedIndex, 1);
  // The second cue is spent and the first is due only at 500.
  EXPECT_FALSE(track.Fire(499));
  ASSERT_TRUE(track.Fire(600));
  EXPECT_EQ(track.firedIndex, 0);
}

TEST(CueTrack, PayloadWordsHoldTheDueTime) {
  sysCuePayload p;
  p.SetDue(-2);
  // The due time is split with its low half in word 2 and its high half in word 3; -2 therefore
  // fills the high word with ones.
  EXPECT_EQ(p.words[2], 0xFFFFFFFEu);
  EXPECT_EQ(p.words[3], 0xFFFFFFFFu);
  p.words[2] = 0x00000010u;
  p.words[3] = 0x00000001u;
  EXPECT_EQ(p.Due(), 0x100000010LL);
  sysCueTrack track;
  track.AddCue(p);
  EXPECT_EQ(track.cues[0].due, 0x100000010LL);
  EXPECT_EQ(track.cues[0].fired, 0);
  // This is 17 before the due time. Comparing low halves alone would fire, as 0xFFFFFFFF is above
  // 0x10.
  EXPECT_FALSE(track.Fire(0xFFFFFFFFLL));
  EXPECT_THROW(p.Int(8), std::out_of_range);
  EXPECT_THROW(p.SetFloat(8, 1.0f), std::out_of_range);
}

TEST_F(DemoClock, CurveAndCuesReadTheDemoTimer) {
  sysCurve curve;
  curve.AddSegment(eCurveLinear, 1000, 2000, 0.0f, 10.0f);
  sysCueTrack track;
  track.AddCue(SceneCue(1500, 0, 1.0f, 100));
  // 400 of 1000 units into the segment gives 0.4 * 10 = 4, while the cue is still 100 units away.
  timer.m_llElapsed = 1400;
  ASSERT_TRUE(curve.IsActive());
  EXPECT_FLOAT_EQ(curve.Value(), 4.0f);
  EXPECT_FALSE(track.Fire());
  timer.m_llElapsed = 1500;
  EXPECT_TRUE(track.Fire());
  timer.m_llElapsed = 2001;
  EXPECT_FALSE(curve.IsActive());
}
