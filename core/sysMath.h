#pragma once
// Vector, quaternion and matrix math with the D3DX names and conventions: row vectors
// multiplied on the left (v × M), so a composed transform reads
// scale × rotation × translation × parent; left-handed coordinates; matrices stored
// row-major (m[row][column], _RC = row R, column C, 1-based), transposed only when written
// into a shader constant buffer.
//
// Every function takes an out pointer first and returns it; the out pointer may alias an
// input. Implemented over GLM.
#include <cstdint>
#include <type_traits>

struct D3DXVECTOR2 {
  D3DXVECTOR2() = default;
  D3DXVECTOR2(float fx, float fy) : x(fx), y(fy) {}
  bool operator==(const D3DXVECTOR2&) const = default;

  float x = 0.0f, y = 0.0f;
};

struct D3DXVECTOR3 {
  D3DXVECTOR3() = default;
  D3DXVECTOR3(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}

  D3DXVECTOR3& operator+=(const D3DXVECTOR3& v) { x += v.x; y += v.y; z += v.z; return *this; }
  D3DXVECTOR3& operator-=(const D3DXVECTOR3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  D3DXVECTOR3& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
  D3DXVECTOR3& operator/=(float f) { x /= f; y /= f; z /= f; return *this; }
  D3DXVECTOR3 operator-() const { return {-x, -y, -z}; }
  D3DXVECTOR3 operator+(const D3DXVECTOR3& v) const { return {x + v.x, y + v.y, z + v.z}; }
  D3DXVECTOR3 operator-(const D3DXVECTOR3& v) const { return {x - v.x, y - v.y, z - v.z}; }
  D3DXVECTOR3 operator*(float f) const { return {x * f, y * f, z * f}; }
  D3DXVECTOR3 operator/(float f) const { return {x / f, y / f, z / f}; }
  friend D3DXVECTOR3 operator*(float f, const D3DXVECTOR3& v) { return v * f; }
  bool operator==(const D3DXVECTOR3&) const = default;

  float x = 0.0f, y = 0.0f, z = 0.0f;
};

struct D3DXVECTOR4 {
  D3DXVECTOR4() = default;
  D3DXVECTOR4(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}

  D3DXVECTOR4 operator+(const D3DXVECTOR4& v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
  D3DXVECTOR4 operator-(const D3DXVECTOR4& v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
  D3DXVECTOR4 operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
  bool operator==(const D3DXVECTOR4&) const = default;

  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// (x, y, z) is the vector part, w the scalar part; the identity is (0, 0, 0, 1).
struct D3DXQUATERNION {
  D3DXQUATERNION() = default;
  D3DXQUATERNION(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
  bool operator==(const D3DXQUATERNION&) const = default;

  float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// 4×4 float matrix, 16 floats row-major with no padding: memcpy-able into a buffer. The
// default constructor gives all zeros (use D3DXMatrixIdentity for the identity).
struct D3DXMATRIX {
  D3DXMATRIX() : m{} {}
  D3DXMATRIX(float f11, float f12, float f13, float f14, float f21, float f22, float f23, float f24,
             float f31, float f32, float f33, float f34, float f41, float f42, float f43, float f44)
      : m{{f11, f12, f13, f14}, {f21, f22, f23, f24}, {f31, f32, f33, f34}, {f41, f42, f43, f44}} {}

  float& operator()(int row, int column) { return m[row][column]; }
  float operator()(int row, int column) const { return m[row][column]; }

  // Matrix product this × other (apply this first, then other).
  D3DXMATRIX operator*(const D3DXMATRIX& other) const;
  D3DXMATRIX& operator*=(const D3DXMATRIX& other);
  bool operator==(const D3DXMATRIX& other) const;

  union {
    struct {
      float _11, _12, _13, _14;
      float _21, _22, _23, _24;
      float _31, _32, _33, _34;
      float _41, _42, _43, _44;
    };
    float m[4][4];
  };
};

static_assert(sizeof(D3DXMATRIX) == 16 * sizeof(float));
static_assert(std::is_standard_layout_v<D3DXMATRIX> && std::is_trivially_copyable_v<D3DXMATRIX>);
static_assert(sizeof(D3DXVECTOR3) == 3 * sizeof(float) && sizeof(D3DXVECTOR4) == 4 * sizeof(float));
static_assert(sizeof(D3DXQUATERNION) == 4 * sizeof(float));

// A viewport in pixels for D3DXVec3Project; same fields, in the same order, as the
// device's viewport description.
struct D3DXVIEWPORT {
  float TopLeftX = 0.0f;
  float TopLeftY = 0.0f;
  float Width = 0.0f;
  float Height = 0.0f;
  float MinDepth = 0.0f;
  float MaxDepth = 1.0f;
};

// --- Matrices -------------------------------------------------------------------------

// pOut = pM1 × pM2.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2);
// pOut = inverse of pM; the determinant goes to pDeterminant when it is not null. A
// singular matrix (determinant 0) leaves pOut unchanged and returns null.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, float* pDeterminant, const D3DXMATRIX* pM);
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM);
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut);
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, float sx, float sy, float sz);
// Translation in the fourth row (_41, _42, _43).
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, float x, float y, float z);
// Rotations by an angle in radians, clockwise when looking along the axis toward the
// origin (left-handed): RotationZ maps (1, 0, 0) to (cos a, sin a, 0).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, float angle);
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, float angle);
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, float angle);
// Rotates first about z by roll, then about x by pitch, then about y by yaw:
// RotationZ(roll) × RotationX(pitch) × RotationY(yaw).
D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, float yaw, float pitch, float roll);
// The rotation of the (unit) quaternion pQ.
D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ);
// View matrix: z = normalise(at − eye), x = normalise(cross(up, z)), y = cross(z, x); rows
// (x.x, y.x, z.x, 0), (x.y, y.y, z.y, 0), (x.z, y.z, z.z, 0), (−x·eye, −y·eye, −z·eye, 1).
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp);
// Perspective projection, depth 0 at zn and 1 at zf: with h = cot(fovy / 2), rows
// (h / aspect, 0, 0, 0), (0, h, 0, 0), (0, 0, zf / (zf − zn), 1), (0, 0, −zn·zf / (zf − zn), 0).
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, float fovy, float aspect, float zn, float zf);
// Centred orthographic projection: rows (2 / w, 0, 0, 0), (0, 2 / h, 0, 0),
// (0, 0, 1 / (zf − zn), 0), (0, 0, zn / (zn − zf), 1).
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, float w, float h, float zn, float zf);

// --- Quaternions ----------------------------------------------------------------------

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* pOut);
// The same rotation as D3DXMatrixRotationYawPitchRoll.
D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, float yaw, float pitch, float roll);
// Unit-length copy; the zero quaternion stays zero.
D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ);
// Spherical linear interpolation of unit quaternions along the shorter arc; t outside
// [0, 1] extrapolates along the same arc.
D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                    const D3DXQUATERNION* pQ2, float t);

// --- Vectors --------------------------------------------------------------------------

// (2s³ − 3s² + 1)·v1 + (s³ − 2s² + s)·t1 + (−2s³ + 3s²)·v2 + (s³ − s²)·t2.
D3DXVECTOR3* D3DXVec3Hermite(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pT1,
                             const D3DXVECTOR3* pV2, const D3DXVECTOR3* pT2, float s);
// Unit-length copy; the zero vector stays zero.
D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV);
D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
float D3DXVec3Dot(const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2);
float D3DXVec3Length(const D3DXVECTOR3* pV);
// (x, y, z, 1) × pM, divided by the resulting w.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM);
// Object space to screen: p = TransformCoord(pV, world × view × projection) (a null matrix
// counts as the identity), then x = X + W·(1 + p.x) / 2, y = Y + H·(1 − p.y) / 2,
// z = MinDepth + p.z·(MaxDepth − MinDepth).
D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXVIEWPORT* pViewport,
                             const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld);
