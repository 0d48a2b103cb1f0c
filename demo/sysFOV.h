#pragma once
// The animated field of view of the 3D programmes: a curve of fourteen cosine-eased
// segments in degrees over the demo clock, and the perspective projection made from it.
#include <cstdint>

#include "core/sysCurve.h"
#include "core/sysMath.h"

// One segment of the field-of-view curve, in demo ms and degrees.
struct sysFovSegment {
  int64_t llStart;
  int64_t llEnd;
  float fFrom;
  float fTo;
};

inline constexpr int kFovSegmentCount = 14;
extern const sysFovSegment kFovSegments[kFovSegmentCount];

// The field of view when no segment contains the time, and after Create.
inline constexpr float kDefaultFovDegrees = 45.0f;

// Appends the fourteen segments (cosine ease) to curve.
void AddFovSegments(sysCurve& curve);

// The degrees the curve gives at llTime: the first segment containing it, else 45.
float FovDegreesAt(sysCurve& curve, int64_t llTime);

// The projection for a field of view in degrees: PerspectiveFovLH with the angle in
// radians (the product rounded to float), the aspect width / height, near and far.
D3DXMATRIX FovProjection(float fDegrees, int iWidth, int iHeight, float fNear, float fFar);

// Where a node's origin lands on the screen, in fractions of the viewport (0 … 1 across,
// 0 … 1 down): the god-ray position of a light with world matrix mWorld.
D3DXVECTOR2 ScreenFraction(const D3DXMATRIX& mProjection, const D3DXMATRIX& mView, const D3DXMATRIX& mWorld,
                           const D3DXVIEWPORT& viewport, float fPixelWidth, float fPixelHeight);

class sysFOV {
public:
  // No curve yet, 0 degrees, identity projection.
  sysFOV();
  ~sysFOV();
  sysFOV(const sysFOV&) = delete;
  sysFOV& operator=(const sysFOV&) = delete;

  // Fills the curve, sets 45 degrees and the projection of a quarter turn (pi / 4) on
  // the screen's aspect with the planes of g_pRSM. Returns true.
  bool Create();

  // The field of view of the current demo time (g_pTimer): 45, or the curve's value.
  void UpdateFOV();
  // Rebuilds m_mProjection from m_fFOV on the screen's aspect and g_pRSM's planes.
  void UpdateProjection();

  // Releases the curve; Create may run again afterwards.
  void Release();

  sysCurve* m_pCurve = nullptr;  // owned
  float m_fFOV = 0.0f;           // degrees
  D3DXMATRIX m_mProjection;
};
