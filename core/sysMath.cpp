#include "core/sysMath.h"

#include <cmath>
#include <cstring>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

// A row-major matrix M copied byte for byte into GLM's column-major storage is GLM's
// matrix Mᵀ, and v × M = (Mᵀ × vᵀ)ᵀ. So GLM's column-vector operations give the row-vector
// results directly: M1 × M2 is computed as G2 × G1, the inverse as inverse(G), and GLM's
// left-handed builders produce exactly the row-vector matrices once copied back.

namespace {

glm::mat4 ToGlm(const D3DXMATRIX& m) {
  glm::mat4 g;
  static_assert(sizeof(g) == sizeof(m.m));
  std::memcpy(&g, m.m, sizeof(g));
  return g;
}

D3DXMATRIX* Store(D3DXMATRIX* pOut, const glm::mat4& g) {
  std::memcpy(pOut->m, &g, sizeof(pOut->m));
  return pOut;
}

glm::vec3 ToGlm(const D3DXVECTOR3& v) { return {v.x, v.y, v.z}; }

D3DXVECTOR3* Store(D3DXVECTOR3* pOut, const glm::vec3& v) {
  *pOut = D3DXVECTOR3(v.x, v.y, v.z);
  return pOut;
}

// GLM quaternions are (w, x, y, z) in their constructor; both conventions use the same
// Hamilton product, and the row-vector matrix of q is the transpose of GLM's matrix of q.
glm::quat ToGlm(const D3DXQUATERNION& q) { return glm::quat(q.w, q.x, q.y, q.z); }

D3DXQUATERNION* Store(D3DXQUATERNION* pOut, const glm::quat& q) {
  *pOut = D3DXQUATERNION(q.x, q.y, q.z, q.w);
  return pOut;
}

}  // namespace

D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& other) const {
  D3DXMATRIX out;
  D3DXMatrixMultiply(&out, this, &other);
  return out;
}

D3DXMATRIX& D3DXMATRIX::operator*=(const D3DXMATRIX& other) {
  D3DXMatrixMultiply(this, this, &other);
  return *this;
}

bool D3DXMATRIX::operator==(const D3DXMATRIX& other) const {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (m[r][c] != other.m[r][c]) return false;
    }
  }
  return true;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* pOut, const D3DXMATRIX* pM1, const D3DXMATRIX* pM2) {
  return Store(pOut, ToGlm(*pM2) * ToGlm(*pM1));
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* pOut, float* pDeterminant, const D3DXMATRIX* pM) {
  const glm::mat4 g = ToGlm(*pM);
  const float det = glm::determinant(g);
  if (pDeterminant) *pDeterminant = det;
  if (det == 0.0f || !std::isfinite(det)) return nullptr;
  return Store(pOut, glm::inverse(g));
}

D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* pOut, const D3DXMATRIX* pM) {
  return Store(pOut, glm::transpose(ToGlm(*pM)));
}

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut) { return Store(pOut, glm::mat4(1.0f)); }

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* pOut, float sx, float sy, float sz) {
  return Store(pOut, glm::scale(glm::mat4(1.0f), glm::vec3(sx, sy, sz)));
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* pOut, float x, float y, float z) {
  return Store(pOut, glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z)));
}

// The elementary rotations are written out: GLM's rotate() goes through an arbitrary-axis
// formula whose rounding would leave tiny non-zero off-axis entries.
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* pOut, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  *pOut = D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1);
  return pOut;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* pOut, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  *pOut = D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
  return pOut;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* pOut, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  *pOut = D3DXMATRIX(c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return pOut;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, float yaw, float pitch, float roll) {
  D3DXMATRIX z, x, y;
  D3DXMatrixRotationZ(&z, roll);
  D3DXMatrixRotationX(&x, pitch);
  D3DXMatrixRotationY(&y, yaw);
  *pOut = z * x * y;
  return pOut;
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, const D3DXQUATERNION* pQ) {
  const float x = pQ->x, y = pQ->y, z = pQ->z, w = pQ->w;
  // Written out rather than glm::mat4_cast so a quaternion that is not quite unit gives
  // the same matrix as the classic formula.
  *pOut = D3DXMATRIX(1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0,  //
                     2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0,  //
                     2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0,  //
                     0, 0, 0, 1);
  return pOut;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* pOut, const D3DXVECTOR3* pEye, const D3DXVECTOR3* pAt,
                               const D3DXVECTOR3* pUp) {
  return Store(pOut, glm::lookAtLH(ToGlm(*pEye), ToGlm(*pAt), ToGlm(*pUp)));
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, float fovy, float aspect, float zn, float zf) {
  return Store(pOut, glm::perspectiveLH_ZO(fovy, aspect, zn, zf));
}

D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* pOut, float w, float h, float zn, float zf) {
  return Store(pOut, glm::orthoLH_ZO(-w / 2, w / 2, -h / 2, h / 2, zn, zf));
}

D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* pOut) {
  *pOut = D3DXQUATERNION(0, 0, 0, 1);
  return pOut;
}

D3DXQUATERNION* D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, float yaw, float pitch, float roll) {
  const glm::quat qYaw = glm::angleAxis(yaw, glm::vec3(0, 1, 0));
  const glm::quat qPitch = glm::angleAxis(pitch, glm::vec3(1, 0, 0));
  const glm::quat qRoll = glm::angleAxis(roll, glm::vec3(0, 0, 1));
  // Hamilton order: the rightmost factor acts first, so roll, then pitch, then yaw.
  return Store(pOut, qYaw * qPitch * qRoll);
}

D3DXQUATERNION* D3DXQuaternionNormalize(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ) {
  const glm::quat q = ToGlm(*pQ);
  const float length = glm::length(q);
  if (length == 0.0f) return Store(pOut, glm::quat(0, 0, 0, 0));
  return Store(pOut, q / length);
}

D3DXQUATERNION* D3DXQuaternionSlerp(D3DXQUATERNION* pOut, const D3DXQUATERNION* pQ1,
                                    const D3DXQUATERNION* pQ2, float t) {
  const glm::quat a = ToGlm(*pQ1);
  glm::quat b = ToGlm(*pQ2);
  float cosTheta = glm::dot(a, b);
  // q and −q are the same rotation: take the shorter arc.
  if (cosTheta < 0.0f) {
    b = -b;
    cosTheta = -cosTheta;
  }
  float wa, wb;
  if (cosTheta > 1.0f - 1e-6f) {
    // Nearly the same rotation: sin θ is too small to divide by; the arc is a line here.
    wa = 1.0f - t;
    wb = t;
  } else {
    const float theta = std::acos(cosTheta);
    const float sinTheta = std::sin(theta);
    wa = std::sin((1.0f - t) * theta) / sinTheta;
    wb = std::sin(t * theta) / sinTheta;
  }
  return Store(pOut, glm::quat(wa * a.w + wb * b.w, wa * a.x + wb * b.x, wa * a.y + wb * b.y,
                               wa * a.z + wb * b.z));
}

D3DXVECTOR3* D3DXVec3Hermite(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pT1,
                             const D3DXVECTOR3* pV2, const D3DXVECTOR3* pT2, float s) {
  const float s2 = s * s, s3 = s2 * s;
  const float h1 = 2 * s3 - 3 * s2 + 1;
  const float h2 = s3 - 2 * s2 + s;
  const float h3 = -2 * s3 + 3 * s2;
  const float h4 = s3 - s2;
  return Store(pOut, h1 * ToGlm(*pV1) + h2 * ToGlm(*pT1) + h3 * ToGlm(*pV2) + h4 * ToGlm(*pT2));
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV) {
  const glm::vec3 v = ToGlm(*pV);
  const float length = glm::length(v);
  if (length == 0.0f) return Store(pOut, glm::vec3(0.0f));
  return Store(pOut, v / length);
}

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) {
  return Store(pOut, glm::cross(ToGlm(*pV1), ToGlm(*pV2)));
}

float D3DXVec3Dot(const D3DXVECTOR3* pV1, const D3DXVECTOR3* pV2) { return glm::dot(ToGlm(*pV1), ToGlm(*pV2)); }

float D3DXVec3Length(const D3DXVECTOR3* pV) { return glm::length(ToGlm(*pV)); }

D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXMATRIX* pM) {
  const glm::vec4 r = ToGlm(*pM) * glm::vec4(ToGlm(*pV), 1.0f);
  return Store(pOut, glm::vec3(r) / r.w);
}

D3DXVECTOR3* D3DXVec3Project(D3DXVECTOR3* pOut, const D3DXVECTOR3* pV, const D3DXVIEWPORT* pViewport,
                             const D3DXMATRIX* pProjection, const D3DXMATRIX* pView, const D3DXMATRIX* pWorld) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  if (pWorld) m *= *pWorld;
  if (pView) m *= *pView;
  if (pProjection) m *= *pProjection;
  D3DXVECTOR3 p;
  D3DXVec3TransformCoord(&p, pV, &m);
  const D3DXVIEWPORT& vp = *pViewport;
  *pOut = D3DXVECTOR3(vp.TopLeftX + vp.Width * (1.0f + p.x) / 2.0f, vp.TopLeftY + vp.Height * (1.0f - p.y) / 2.0f,
                      vp.MinDepth + p.z * (vp.MaxDepth - vp.MinDepth));
  return pOut;
}
