/*
 * Checks the matrix, vector and quaternion functions against values worked out by hand, and so
 * fixes their conventions: row-major storage, points as row vectors on the left, translation in
 * the fourth row, left-handed views, and projected depth from 0 to 1. Many cases build a matrix,
 * send a point through Transform and compare within a tolerance; exact comparison is kept for
 * results that float can hit exactly. The tests share only the constants and helpers at the top,
 * so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/sysMath.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// The tolerance is absolute and suits values near 1. Tests with larger values or longer products
// pass a wider one, and the orthographic test a narrower one.
constexpr float kEps = 1e-6f;

void ExpectMatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float eps = kEps) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      EXPECT_NEAR(actual.m[r][c], expected.m[r][c], eps) << "row " << r + 1 << " column " << c + 1;
    }
  }
}

void ExpectVecNear(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected, float eps = kEps) {
  EXPECT_NEAR(actual.x, expected.x, eps);
  EXPECT_NEAR(actual.y, expected.y, eps);
  EXPECT_NEAR(actual.z, expected.z, eps);
}

// The point is taken with w = 1 and the result is divided by its w. That changes nothing for
// scales, rotations and translations, but it completes a perspective projection.
D3DXVECTOR3 Transform(const D3DXVECTOR3& v, const D3DXMATRIX& m) {
  D3DXVECTOR3 out;
  D3DXVec3TransformCoord(&out, &v, &m);
  return out;
}

}  // namespace

TEST(Math, RowMajorLayoutAndAccessors) {
  D3DXMATRIX t;
  EXPECT_EQ(D3DXMatrixTranslation(&t, 1, 2, 3), &t);
  float raw[16];
  // Copying the bytes checks the order in memory independently of the accessors: the translation
  // sits in elements 12 to 14.
  std::memcpy(raw, &t, sizeof(raw));
  const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(raw[i], expected[i]) << i;
  EXPECT_EQ(t._42, 2.0f);
  // The named members count from 1, m and the call operator from 0, and all three must reach the
  // same storage: _23 is m[1][2] and t(1, 2).
  t._23 = 7.0f;
  EXPECT_EQ(t.m[1][2], 7.0f);
  EXPECT_EQ(t(1, 2), 7.0f);
  D3DXMATRIX tt;
  D3DXMatrixTranspose(&tt, &t);
  EXPECT_EQ(tt._32, 7.0f);
  EXPECT_EQ(tt._24, 2.0f);
}

TEST(Math, RowVectorsComposeLeftToRight) {
  D3DXMATRIX s, t, st;
  D3DXMatrixScaling(&s, 2, 3, 4);
  D3DXMatrixTranslation(&t, 1, 0, 0);
  D3DXMatrixMultiply(&st, &s, &t);
  ExpectVecNear(Transform({1, 1, 1}, st), {3, 3, 4});  // scaled first, then moved
  // With the operands swapped the point first moves to (2, 1, 1) and is then scaled by (2, 3, 4),
  // which gives (4, 3, 4).
  ExpectVecNear(Transform({1, 1, 1}, t * s), {4, 3, 4});
  D3DXMatrixMultiply(&s, &s, &t);  // the out pointer may alias an input
  EXPECT_EQ(s, st);
}

TEST(Math, InverseAndDeterminant) {
  D3DXMATRIX s, r, t;
  D3DXMatrixScaling(&s, 2, 3, 4);
  D3DXMatrixRotationYawPitchRoll(&r, 0.4f, -0.7f, 1.3f);
  D3DXMatrixTranslation(&t, 5, -6, 7);
  const D3DXMATRIX m = s * r * t;
  D3DXMATRIX inv, identity;
  float det = 0;
  ASSERT_EQ(D3DXMatrixInverse(&inv, &det, &m), &inv);
  // Rotation and translation leave the determinant alone, so it is the product of the scales: 2 ×
  // 3 × 4 = 24.
  EXPECT_NEAR(det, 24.0f, 1e-4f);
  D3DXMatrixIdentity(&identity);
  ExpectMatrixNear(m * inv, identity, 1e-5f);
  // The determinant pointer is optional.
  ASSERT_NE(D3DXMatrixInverse(&inv, nullptr, &m), nullptr);

  D3DXMATRIX singular, untouched = inv;
  D3DXMatrixScaling(&singular, 1, 0, 1);
  // A zero scale on y makes the determinant exactly 0. The failed inverse returns null and still
  // reports the determinant, but must leave the out matrix as it was.
  EXPECT_EQ(D3DXMatrixInverse(&inv, &det, &singular), nullptr);
  EXPECT_EQ(det, 0.0f);
  EXPECT_EQ(inv, untouched);
}

TEST(Math, YawPitchRollRotatesRollThenPitchThenYaw) {
  const float h = kPi / 2;
  struct Case {
    float yaw, pitch, roll;
    D3DXVECTOR3 in, out;
  };
  // The single turns fix the sense of each axis, the rows with three quarter turns fix the order.
  // For (0,1,0), roll gives (−1,0,0), pitch leaves that alone and yaw turns it to (0,0,1).
  const Case cases[] = {
      {0, 0, h, {1, 0, 0}, {0, 1, 0}},   // roll about z
      {0, h, 0, {0, 1, 0}, {0, 0, 1}},   // pitch about x
      {h, 0, 0, {1, 0, 0}, {0, 0, -1}},  // yaw about y
      {h, h, h, {1, 0, 0}, {1, 0, 0}},   // z: (0,1,0), x: (0,0,1), y: (1,0,0)
      {h, h, h, {0, 1, 0}, {0, 0, 1}},
      {h, h, h, {0, 0, 1}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    D3DXMATRIX m;
    D3DXMatrixRotationYawPitchRoll(&m, c.yaw, c.pitch, c.roll);
    ExpectVecNear(Transform(c.in, m), c.out);
  }
  D3DXMATRIX rz;
  D3DXMatrixRotationZ(&rz, 0.5f);
  ExpectVecNear(Transform({1, 0, 0}, rz), {std::cos(0.5f), std::sin(0.5f), 0});
}

TEST(Math, QuaternionFormGivesTheSameRotation) {
  const float angles[][3] = {{0, 0, 0}, {kPi / 2, kPi / 2, kPi / 2}, {0.3f, -1.1f, 2.0f}, {-2.9f, 0.2f, -0.6f}};
  for (const auto& a : angles) {
    D3DXQUATERNION q;
    D3DXQuaternionRotationYawPitchRoll(&q, a[0], a[1], a[2]);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, kEps);
    D3DXMATRIX fromQ, fromAngles;
    D3DXMatrixRotationQuaternion(&fromQ, &q);
    D3DXMatrixRotationYawPitchRoll(&fromAngles, a[0], a[1], a[2]);
    // Matrices are compared rather than quaternions, because q and −q describe the same rotation.
    ExpectMatrixNear(fromQ, fromAngles);
  }
  D3DXQUATERNION roll;
  D3DXQuaternionRotationYawPitchRoll(&roll, 0, 0, 1.0f);
  // A quaternion stores the half angle: a roll of 1.0 puts sin(0.5) in z and cos(0.5) in w.
  EXPECT_NEAR(roll.z, std::sin(0.5f), kEps);
  EXPECT_NEAR(roll.w, std::cos(0.5f), kEps);
}

TEST(Math, SlerpAndNormalize) {
  D3DXQUATERNION a, b, out;
  D3DXQuaternionIdentity(&a);
  D3DXQuaternionRotationYawPitchRoll(&b, 0, 0, kPi / 2);
  D3DXQuaternionSlerp(&out, &a, &b, 0.5f);
  // Halfway along a quarter turn is a turn of pi/4, and its half angle is pi/8.
  EXPECT_NEAR(out.z, std::sin(kPi / 8), kEps);
  EXPECT_NEAR(out.w, std::cos(kPi / 8), kEps);
  D3DXQuaternionSlerp(&out, &a, &b, 1.0f);
  EXPECT_NEAR(out.z, b.z, kEps);
  EXPECT_NEAR(out.w, b.w, kEps);
  // −b is the same rotation; the shorter arc gives the same halfway point.
  const D3DXQUATERNION negB(-b.x, -b.y, -b.z, -b.w);
  D3DXQUATERNION viaNeg;
  D3DXQuaternionSlerp(&viaNeg, &a, &negB, 0.5f);
  D3DXQuaternionSlerp(&out, &a, &b, 0.5f);
  EXPECT_NEAR(viaNeg.z, out.z, kEps);
  EXPECT_NEAR(viaNeg.w, out.w, kEps);
  // Equal inputs stay finite.
  D3DXQuaternionSlerp(&out, &b, &b, 0.3f);
  // The usual slerp weights divide by the sine of the angle between the inputs, which is 0 here. A
  // NaN would fail these comparisons.
  EXPECT_NEAR(out.z, b.z, kEps);
  EXPECT_NEAR(out.w, b.w, kEps);

  D3DXQUATERNION q(0, 0, 0, 2), zero;
  D3DXQuaternionNormalize(&q, &q);
  EXPECT_EQ(q, D3DXQUATERNION(0, 0, 0, 1));
  // Zero has no direction, so normalising it must give zero back instead of dividing by its
  // length.
  D3DXQuaternionNormalize(&zero, &zero);
  EXPECT_EQ(zero, D3DXQUATERNION(0, 0, 0, 0));
}

TEST(Math, HermiteWeights) {
  const D3DXVECTOR3 p1(1, 0, 0), t1(0, 1, 0), p2(0, 0, 1), t2(10, 10, 10);
  D3DXVECTOR3 out;
  // s = 1/4: weights 0.84375, 0.140625, 0.15625, −0.046875.
  EXPECT_EQ(D3DXVec3Hermite(&out, &p1, &t1, &p2, &t2, 0.25f), &out);
  // In x, 0.84375 from p1 and −0.46875 from t2 make 0.375; y is 0.140625 − 0.46875 and z is
  // 0.15625 − 0.46875.
  ExpectVecNear(out, {0.375f, -0.328125f, -0.3125f});
  // At both ends the tangent weights vanish, so the large t2 must leave no trace.
  D3DXVec3Hermite(&out, &p1, &t1, &p2, &t2, 0.0f);
  ExpectVecNear(out, p1);
  D3DXVec3Hermite(&out, &p1, &t1, &p2, &t2, 1.0f);
  ExpectVecNear(out, p2);
}

TEST(Math, VectorHelpers) {
  D3DXVECTOR3 v(3, 4, 0), out;
  D3DXVec3Normalize(&out, &v);
  ExpectVecNear(out, {0.6f, 0.8f, 0});
  const D3DXVECTOR3 zero;
  D3DXVec3Normalize(&out, &zero);
  EXPECT_EQ(out, zero);
  const D3DXVECTOR3 x(1, 0, 0), y(0, 1, 0);
  D3DXVec3Cross(&out, &x, &y);
  EXPECT_EQ(out, D3DXVECTOR3(0, 0, 1));
  EXPECT_EQ(D3DXVec3Dot(&v, &v), 25.0f);
  EXPECT_EQ(D3DXVec3Length(&v), 5.0f);
}

TEST(Math, LookAtLHRows) {
  struct Case {
    D3DXVECTOR3 eye, at, up;
    D3DXMATRIX expected;
  };
  const Case cases[] = {
      // Looking down −x: z = (−1,0,0), x = cross(up, z) = (0,0,1), y = (0,1,0).
      {{2, 0, 0}, {0, 0, 0}, {0, 1, 0}, D3DXMATRIX(0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 2, 1)},
      // at − eye and the up vector are not unit length; both are normalised.
      {{1, 2, 3}, {1, 2, 13}, {0, 2, 0}, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1)},
  };
  for (const Case& c : cases) {
    D3DXMATRIX m;
    D3DXMatrixLookAtLH(&m, &c.eye, &c.at, &c.up);
    ExpectMatrixNear(m, c.expected);
    // The eye has to land on the origin, which ties the fourth row to the three axes: for eye
    // (2,0,0) and z = (−1,0,0) its z entry is −dot(z, eye) = 2.
    ExpectVecNear(Transform(c.eye, m), {0, 0, 0});
  }
}

TEST(Math, Projections) {
  D3DXMATRIX ortho;
  D3DXMatrixOrthoLH(&ortho, 800, 600, 1, 10000);
  // Depth is scaled by 1 / (10000 − 1) and shifted so that the near plane at 1 lands on 0. The
  // smallest entries are about 0.0001, where the default tolerance would let an error of 1% pass.
  ExpectMatrixNear(ortho, D3DXMATRIX(2.0f / 800, 0, 0, 0, 0, 2.0f / 600, 0, 0, 0, 0, 1.0f / 9999, 0, 0, 0,
                                     -1.0f / 9999, 1),
                   1e-9f);

  D3DXMATRIX persp;
  D3DXMatrixPerspectiveFovLH(&persp, kPi / 2, 2.0f, 1.0f, 101.0f);
  // A vertical angle of 90 degrees gives a y scale of cot(45°) = 1 and, at aspect 2, an x scale of
  // 0.5. The depth entry is 101 / (101 − 1) = 1.01.
  ExpectMatrixNear(persp, D3DXMATRIX(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.01f, 1, 0, 0, -1.01f, 0));

  // TransformCoord divides by w = z: near plane to depth 0, far plane to 1.
  ExpectVecNear(Transform({2, 1, 2}, persp), {0.5f, 0.5f, 0.505f});
  ExpectVecNear(Transform({0, 0, 1}, persp), {0, 0, 0});
  ExpectVecNear(Transform({0, 0, 101}, persp), {0, 0, 1});
}

TEST(Math, Vec3ProjectToViewport) {
  D3DXMATRIX persp, view, world;
  D3DXMatrixPerspectiveFovLH(&persp, kPi / 2, 2.0f, 1.0f, 101.0f);
  D3DXMatrixIdentity(&view);
  D3DXMatrixTranslation(&world, 2, 1, 2);
  const D3DXVIEWPORT vp{10, 20, 800, 600, 0.25f, 0.75f};
  const D3DXVECTOR3 origin(0, 0, 0);
  D3DXVECTOR3 out;
  // The world matrix moves the origin to (2, 1, 2): NDC (0.5, 0.5, 0.505).
  EXPECT_EQ(D3DXVec3Project(&out, &origin, &vp, &persp, &view, &world), &out);
  // NDC x = 0.5 lies at (1 + 0.5) / 2 of the width. Viewport y grows downwards, so NDC y = 0.5
  // lies at (1 − 0.5) / 2 of the height. Depth 0.505 is fitted into the range 0.25 to 0.75.
  ExpectVecNear(out, {10 + 800 * 1.5f / 2, 20 + 600 * 0.5f / 2, 0.25f + 0.505f * 0.5f}, 1e-4f);
  // Null matrices count as the identity.
  const D3DXVECTOR3 moved(2, 1, 2);
  D3DXVECTOR3 same;
  D3DXVec3Project(&same, &moved, &vp, &persp, nullptr, nullptr);
  // The point moved already includes the world translation, so both calls must agree.
  ExpectVecNear(same, out, 1e-4f);
}
