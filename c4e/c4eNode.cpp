/*
 * Starts the matrices of nodes, cameras and lights as identity, and converts two kinds of loaded
 * data: Euler angles to a quaternion and a map name to its cube-map form.
 */
#include "c4e/c4eNode.h"

#include "c4e/c4eMaterial.h"

c4eNode::c4eNode() {
  D3DXMatrixIdentity(&world);
  D3DXMatrixIdentity(&rotationMatrix);
  D3DXMatrixIdentity(&previousWorld);
  D3DXMatrixIdentity(&previousView);
  D3DXMatrixIdentity(&previousProjection);
}

c4eCamera::c4eCamera() { D3DXMatrixIdentity(&view); }

c4eLight::c4eLight() {
  D3DXMatrixIdentity(&matrixA);
  D3DXMatrixIdentity(&matrixB);
}

D3DXQUATERNION c4eEulerQuaternion(const D3DXVECTOR3& rotation) {
  D3DXQUATERNION q;
  D3DXQuaternionRotationYawPitchRoll(&q, -rotation.x, -rotation.y, -rotation.z);
  return q;
}

std::wstring c4eCubeMapName(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  if (dot == std::wstring::npos) return name;
  std::wstring out = name;
  const wchar_t* dds = L"dds";
  const size_t after = dot + 1;
  for (size_t i = 0; i < 3; ++i) {
    // Overwrites while characters remain, then appends: in "a.b" the b becomes d, and d and s are
    // added.
    if (after + i < out.size())
      out[after + i] = dds[i];
    else
      out.push_back(dds[i]);
  }
  return out;
}
