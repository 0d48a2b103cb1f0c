/*
 * Builds one line of JSON from the live graphics object and the facts gathered while a frame was
 * drawn. CaptureStateJson fills a single ordered object from top to bottom, taking the time,
 * overlay alphas, counts and peak from the facts and everything else from the graphics object,
 * which it only reads. Effects and Scenes build the nested parts, with Floats, Vec4 and Alpha
 * turning small values into JSON. Keys print in the order they are first set, so moving a
 * statement changes the text of the row.
 */
#include "tools/capture/captureState.h"

#include "c4e/c4eLoader.h"
#include "c4e/c4eScene.h"
#include "core/sysString.h"
#include "demo/sysFOV.h"
#include "demo/sysGraphics.h"
#include "demo/sysTimeline.h"
#include "fx2d/fxQuadManager.h"
#include "tools/toolJson.h"

namespace {

// Reads n consecutive floats, so the caller must pass a pointer to at least that many; n of 0
// gives an empty array rather than null.
toolJson Floats(const float* values, int n) {
  toolJson out = toolJson::array();
  for (int i = 0; i < n; ++i) out.push_back(values[i]);
  return out;
}
// The components are copied into a local array first, which fixes the output order as x, y, z, w.
toolJson Vec4(const D3DXVECTOR4& v) {
  const float values[4] = {v.x, v.y, v.z, v.w};
  return Floats(values, 4);
}
// An overlay's alpha, or null when it was not drawn.
toolJson Alpha(const std::optional<float>& v) { return v ? toolJson(*v) : toolJson(nullptr); }

// Parameters are written even when an effect's active flag is false, so a reader must check the
// flag before taking them as visible. The quad manager, its quads, the bokeh, the lens flare and
// the bloom are dereferenced without a test and must exist before the call.
toolJson Effects(const sysGraphics& g) {
  const fxQuadManager& qm = *g.m_pQM;
  toolJson e = toolJson::object();

  e["antiAliasing"]["active"] = qm.m_upQuad_AntiAliasing->m_bActive;

  const fx2dQuadRadialBlur& rb = *qm.m_upQuad_RadialBlur;
  // This reference points into e, whose ordered map stores its entries in a vector. Adding another
  // key to e can move them, so each block finishes with its reference before the next block adds
  // its key.
  toolJson& radial = e["radialBlur"];
  radial["active"] = rb.m_bActive;
  radial["samples"] = rb.m_iSamples;
  radial["length"] = rb.m_fLength;
  radial["strength"] = rb.m_fStrength;
  radial["luminance"] = rb.m_fLuminance;
  radial["middleGray"] = rb.m_fMiddleGray;
  radial["whiteCutoff"] = rb.m_fWhiteCutoff;
  radial["tint"] = Vec4(rb.m_f4Tint);

  const fx2dQuadDOF& dof = *qm.m_upQuad_DOF;
  toolJson& d = e["dof"];
  d["active"] = dof.m_bActive;
  d["blurPasses"] = dof.m_iBlurPasses;
  d["blurTexSize"] = dof.m_qsBlurTexSize;
  d["distance"] = dof.m_fDistance;
  d["range"] = dof.m_fRange;
  d["near"] = dof.m_fNear;
  d["far"] = dof.m_fFar;
  d["externDepth"] = dof.m_bExternDepth;

  // Bokeh, anamorphic lens flare and bloom hang off the graphics object itself, not the quad
  // manager.
  const fx2dBokeh& bokeh = *g.m_pBokeh;
  toolJson& b = e["bokeh"];
  b["active"] = bokeh.m_bActive;
  b["luminance"] = bokeh.m_fLuminance;
  b["sizeFactor"] = bokeh.m_fSizeFactor;
  b["colorFactor"] = bokeh.m_fColorFactor;
  b["near"] = bokeh.m_fNear;
  b["far"] = bokeh.m_fFar;
  b["pointCount"] = bokeh.m_iPointCount;

  const fx2dQuadMotionBlur& mb = *qm.m_upQuad_MotionBlur;
  toolJson& motion = e["motionBlur"];
  motion["active"] = mb.m_bActive;
  motion["intensity"] = mb.m_fIntensity;
  motion["samples"] = mb.m_iSamples;
  motion["targetFPS"] = mb.m_iTargetFPS;

  const fx2dQuadGodRay& gr = *qm.m_upQuad_GodRay;
  toolJson& god = e["godRay"];
  god["active"] = gr.m_bActive;
  god["position"] = Floats(gr.m_f2Position, 2);
  god["samples"] = gr.m_iSamples;
  god["density"] = gr.m_fDensity;
  god["weight"] = gr.m_fWeight;
  god["decay"] = gr.m_fDecay;
  god["exposure"] = gr.m_fExposure;

  const fx2dQuadPseudoLensFlare& plf = *qm.m_upQuad_PseudoLensFlare;
  toolJson& pseudo = e["pseudoLensFlare"];
  pseudo["active"] = plf.m_bActive;
  pseudo["aspectFactor"] = plf.m_fAspectFactor;
  pseudo["dirt"] = plf.m_bDirt;
  pseudo["blurPasses"] = plf.m_iBlurPasses;
  pseudo["luminance"] = plf.m_fLuminance;
  pseudo["middleGray"] = plf.m_fMiddleGray;
  pseudo["whiteCutoff"] = plf.m_fWhiteCutoff;
  pseudo["tint"] = Vec4(plf.m_f4Tint);
  pseudo["ghosts"] = plf.m_iGhosts;
  pseudo["halos"] = plf.m_bHalos;

  const fx2dAnamorphicLensFlare& alf = *g.m_pAnamorphicLensFlare;
  toolJson& anamorphic = e["anamorphicLensFlare"];
  anamorphic["active"] = alf.m_bActive;
  anamorphic["blurPasses"] = alf.m_iBlurPasses;
  anamorphic["luminance"] = alf.m_fLuminance;
  anamorphic["middleGray"] = alf.m_fMiddleGray;
  anamorphic["whiteCutoff"] = alf.m_fWhiteCutoff;
  anamorphic["tint"] = Vec4(alf.m_f4Tint);

  const fx2dBloom& bloom = *g.m_pBloom;
  toolJson& bl = e["bloom"];
  bl["active"] = bloom.m_bActive;
  bl["blurTexSize"] = bloom.m_qsBlurTexSize;
  bl["blurPasses"] = bloom.m_iBlurPasses;
  bl["luminance"] = bloom.m_fLuminance;
  bl["middleGray"] = bloom.m_fMiddleGray;
  bl["whiteCutoff"] = bloom.m_fWhiteCutoff;
  bl["tint"] = Vec4(bloom.m_f4Tint);

  // This group has no active key; its settings are reported one by one.
  const fx2dQuadPostCollection& pc = *qm.m_upQuad_PostProcess;
  toolJson& post = e["postProcess"];
  post["pixelDistortion"] = Vec4(pc.m_vec4PixelDistortion);
  post["noise"] = Vec4(pc.m_vec4Noise);
  post["greyscale"] = Vec4(pc.m_vec4Greyscale);
  post["blackAndWhite"] = pc.m_bBlackAndWhite;
  post["sepia"] = pc.m_bSepia;
  post["hueShift"] = Vec4(pc.m_vec4HueShift);
  post["complement"] = Vec4(pc.m_vec4Complement);
  post["desaturate"] = Vec4(pc.m_vec4Desaturate);
  post["contrast"] = Vec4(pc.m_vec4Contrast);
  post["interlace"] = Vec4(pc.m_vec4Interlace);
  post["invert"] = pc.m_bInvert;
  post["tint"] = Vec4(pc.m_vec4Tint);
  post["gamma"] = pc.m_fGamma;
  return e;
}

// A missing loader gives an empty array, and null slots are left out.
toolJson Scenes(const sysGraphics& g) {
  toolJson scenes = toolJson::array();
  if (!g.m_pLoader) return scenes;
  for (size_t i = 0; i < g.m_pLoader->scenes.size(); ++i) {
    const c4eScene* pScene = g.m_pLoader->scenes[i].get();
    if (!pScene) continue;
    toolJson s = toolJson::object();
    // The slot number is stored because skipped slots shift array positions: with slot 1 null,
    // slots 0 and 2 land at positions 0 and 1 but keep index 0 and 2.
    s["index"] = static_cast<int64_t>(i);
    s["time"] = static_cast<int64_t>(pScene->time);
    s["speed"] = pScene->speed;
    s["currentCamera"] = pScene->currentCamera;
    if (i == eSceneShroom) {
      toolJson& materials = s["materials"] = toolJson::array();
      // Looping over the names on the outside fixes the output order whatever the order of the
      // scene's materials. The break keeps only the first match for each name, and a name without
      // a match adds nothing, so the array holds zero to two entries.
      for (const wchar_t* name : {L"mat.shrooms1", L"mat.shrooms2"}) {
        for (const auto& material : pScene->materials) {
          if (!material || material->name != name) continue;
          toolJson m = toolJson::object();
          m["name"] = sysWideToUtf8(material->name);
          m["level"] = material->block1.level;
          materials.push_back(std::move(m));
          break;
        }
      }
    }
    scenes.push_back(std::move(s));
  }
  return scenes;
}

}  // namespace

const char* CaptureProgrammeName(int64_t llTime) { return SceneWindowName(SceneWindowAt(llTime)); }

std::string CaptureStateJson(const sysGraphics& g, const captureFrameFacts& facts) {
  toolJson j = toolJson::object();
  j["time"] = facts.llTime;
  j["programme"] = CaptureProgrammeName(facts.llTime);
  // Without a field of view object, this value and all sixteen projection entries are 0, so the
  // row keeps its shape.
  j["fov"] = g.m_pFOV ? g.m_pFOV->m_fFOV : 0.0f;
  toolJson& projection = j["projection"] = toolJson::array();
  for (int r = 0; r < 4; ++r) {
    // Written row by row: element (r, c) lands at index r * 4 + c, so (2, 3) is entry 11.
    for (int c = 0; c < 4; ++c) projection.push_back(g.m_pFOV ? g.m_pFOV->m_mProjection(r, c) : 0.0f);
  }
  j["effects"] = Effects(g);
  toolJson& overlays = j["overlays"];
  // An overlay drawn with alpha 0 prints 0.0, which stays distinct from the null of one that was
  // not drawn.
  overlays["radial"] = Alpha(facts.radial);
  overlays["logo"] = Alpha(facts.logo);
  overlays["overlay9"] = Alpha(facts.overlay9);
  j["instancedQuads"] = facts.llInstancedQuads;
  j["designLines"] = facts.bDesignLines;
  j["scenes"] = Scenes(g);
  j["peak"] = facts.fPeak;
  return ToolJsonText(j);
}
