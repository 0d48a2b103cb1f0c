/*
 * Turns the demo clock into a field of view and that angle into a perspective matrix. Create fills
 * the curve; after that UpdateFOV has to run before UpdateProjection, which reads just the stored
 * angle. Screen size and clip planes are fetched again at each rebuild, so a change to them shows
 * in the next matrix.
 */
#include "demo/sysFOV.h"

#include <cassert>

#include "core/sysTimer.h"
#include "gfx/sysRSM.h"
#include "platform/sysWindow.h"

namespace {

// Degrees to radians as the program has always multiplied them (a double constant; the
// product is rounded to float once).
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr float kQuarterTurn = static_cast<float>(3.14159265358979323846 / 4.0);

// The fallback planes let a projection be built while g_pRSM is still null.
float NearPlane() { return g_pRSM ? g_pRSM->m_fNear : 1.0f; }
float FarPlane() { return g_pRSM ? g_pRSM->m_fFar : 10000.0f; }

D3DXMATRIX Perspective(float fRadians, int iWidth, int iHeight, float fNear, float fFar) {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  // A zero height (no mode chosen) would make the aspect infinite; such a run never gets a
  // device, but the matrix must not be garbage either.
  if (iHeight == 0) return m;
  // Both sides are cast first, since integer division would cut 1280 / 720 from 1.78 to 1.
  const float fAspect = static_cast<float>(iWidth) / static_cast<float>(iHeight);
  D3DXMatrixPerspectiveFovLH(&m, fRadians, fAspect, fNear, fFar);
  return m;
}

}  // namespace

// The segments follow each other without gaps from 0 to 70800 ms, but the angles need not meet: at
// 25600 the view jumps from 10 to 30 degrees, and at 38400 from 120 to 10. Keep kFovSegmentCount
// equal to the number of rows, as missing rows would become all-zero segments.
const sysFovSegment kFovSegments[kFovSegmentCount] = {
    {0, 12800, 45.0f, 45.0f},     {12800, 19300, 45.0f, 60.0f}, {19300, 24300, 60.0f, 30.0f},
    {24300, 24800, 30.0f, 90.0f}, {24800, 25600, 90.0f, 10.0f}, {25600, 29600, 30.0f, 60.0f},
    {29600, 33500, 60.0f, 30.0f}, {33500, 38400, 30.0f, 120.0f}, {38400, 44400, 10.0f, 30.0f},
    {44400, 51200, 30.0f, 60.0f}, {51200, 54200, 45.0f, 60.0f}, {54200, 57200, 60.0f, 20.0f},
    {57200, 64000, 20.0f, 60.0f}, {64000, 70800, 30.0f, 60.0f},
};

void AddFovSegments(sysCurve& curve) {
  for (const sysFovSegment& s : kFovSegments) curve.AddSegment(eCurveCosine, s.llStart, s.llEnd, s.fFrom, s.fTo);
}

float FovDegreesAt(sysCurve& curve, int64_t llTime) {
  // Value takes no time argument, so it relies on the IsActive call just before it for the same
  // llTime.
  if (curve.IsActive(llTime)) return curve.Value();
  return kDefaultFovDegrees;
}

D3DXMATRIX FovProjection(float fDegrees, int iWidth, int iHeight, float fNear, float fFar) {
  const float fRadians = static_cast<float>(static_cast<double>(fDegrees) * kDegreesToRadians);
  return Perspective(fRadians, iWidth, iHeight, fNear, fFar);
}

// fPixelWidth and fPixelHeight are the reciprocals of the viewport size: pixel 640 of 1280 gives
// 640 × 1/1280 = 0.5.
D3DXVECTOR2 ScreenFraction(const D3DXMATRIX& mProjection, const D3DXMATRIX& mView, const D3DXMATRIX& mWorld,
                           const D3DXVIEWPORT& viewport, float fPixelWidth, float fPixelHeight) {
  const D3DXVECTOR3 origin(0.0f, 0.0f, 0.0f);
  D3DXVECTOR3 screen;
  D3DXVec3Project(&screen, &origin, &viewport, &mProjection, &mView, &mWorld);
  return D3DXVECTOR2(screen.x * fPixelWidth, screen.y * fPixelHeight);
}

sysFOV::sysFOV() { D3DXMatrixIdentity(&m_mProjection); }

sysFOV::~sysFOV() { Release(); }

bool sysFOV::Create() {
  // Frees the curve of an earlier Create, which would otherwise leak when the pointer is replaced.
  Release();
  m_pCurve = new sysCurve();
  AddFovSegments(*m_pCurve);
  m_fFOV = kDefaultFovDegrees;
  m_mProjection = Perspective(kQuarterTurn, g_iScreenWidth, g_iScreenHeight, NearPlane(), FarPlane());
  return true;
}

void sysFOV::UpdateFOV() {
  assert(g_pTimer != nullptr);
  // Set first, so that without a curve the angle is 45 and not the previous frame's value.
  m_fFOV = kDefaultFovDegrees;
  if (m_pCurve) m_fFOV = FovDegreesAt(*m_pCurve, g_pTimer->m_llElapsed);
}

void sysFOV::UpdateProjection() {
  m_mProjection = FovProjection(m_fFOV, g_iScreenWidth, g_iScreenHeight, NearPlane(), FarPlane());
}

void sysFOV::Release() {
  delete m_pCurve;
  m_pCurve = nullptr;
}
