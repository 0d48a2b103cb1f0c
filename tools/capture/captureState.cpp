#include "tools/capture/captureState.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "c4e/c4eLoader.h"
#include "c4e/c4eScene.h"
#include "core/sysString.h"
#include "demo/sysFOV.h"
#include "demo/sysGraphics.h"
#include "demo/sysTimeline.h"
#include "fx2d/fxQuadManager.h"

namespace {

// A small writer for one flat-or-nested JSON object; it inserts the commas.
class JsonOut {
public:
  void Open(char c) {
    Separate();
    m_text += c;
    m_bFirst = true;
  }
  void Close(char c) {
    m_text += c;
    m_bFirst = false;
  }
  void Key(const char* key) {
    Separate();
    Quoted(key);
    m_text += ':';
    m_bFirst = true;
  }
  // Floats print as their shortest exact text, so 0.08f reads back as 0.08.
  void Float(float value) {
    Separate();
    if (!std::isfinite(value)) {
      m_text += "null";  // JSON has no infinities
      return;
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    m_text.append(buffer, result.ptr);
  }
  void Int(int64_t value) {
    Separate();
    m_text += std::to_string(value);
  }
  void Bool(bool value) {
    Separate();
    m_text += value ? "true" : "false";
  }
  void Null() {
    Separate();
    m_text += "null";
  }
  void String(std::string_view s) {
    Separate();
    Quoted(s);
  }
  void Quoted(std::string_view s) {
    m_text += '"';
    for (const char c : s) {
      if (c == '"' || c == '\\') {
        m_text += '\\';
        m_text += c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        char esc[8];
        std::snprintf(esc, sizeof esc, "\\u%04x", c);
        m_text += esc;
      } else {
        m_text += c;
      }
    }
    m_text += '"';
  }
  void Floats(const float* values, int n) {
    Open('[');
    for (int i = 0; i < n; ++i) Float(values[i]);
    Close(']');
  }
  void Vec4(const D3DXVECTOR4& v) {
    const float values[4] = {v.x, v.y, v.z, v.w};
    Floats(values, 4);
  }

  void KeyBool(const char* k, bool v) {
    Key(k);
    Bool(v);
  }
  void KeyInt(const char* k, int64_t v) {
    Key(k);
    Int(v);
  }
  void KeyFloat(const char* k, float v) {
    Key(k);
    Float(v);
  }
  void KeyVec4(const char* k, const D3DXVECTOR4& v) {
    Key(k);
    Vec4(v);
  }
  // Opens the object that is the value of `k`; Close('}') ends it.
  void KeyObject(const char* k) {
    Key(k);
    Open('{');
  }
  void KeyAlpha(const char* k, const std::optional<float>& v) {
    Key(k);
    if (v) Float(*v);
    else Null();
  }

  const std::string& Text() const { return m_text; }

private:
  void Separate() {
    if (!m_bFirst && !m_text.empty()) m_text += ',';
    m_bFirst = false;
  }
  std::string m_text;
  bool m_bFirst = true;
};

void WriteEffects(JsonOut& j, const sysGraphics& g) {
  const fxQuadManager& qm = *g.m_pQM;
  j.KeyObject("effects");

  j.KeyObject("antiAliasing");
  j.KeyBool("active", qm.m_upQuad_AntiAliasing->m_bActive);
  j.Close('}');

  const fx2dQuadRadialBlur& rb = *qm.m_upQuad_RadialBlur;
  j.KeyObject("radialBlur");
  j.KeyBool("active", rb.m_bActive);
  j.KeyInt("samples", rb.m_iSamples);
  j.KeyFloat("length", rb.m_fLength);
  j.KeyFloat("strength", rb.m_fStrength);
  j.KeyFloat("luminance", rb.m_fLuminance);
  j.KeyFloat("middleGray", rb.m_fMiddleGray);
  j.KeyFloat("whiteCutoff", rb.m_fWhiteCutoff);
  j.KeyVec4("tint", rb.m_f4Tint);
  j.Close('}');

  const fx2dQuadDOF& dof = *qm.m_upQuad_DOF;
  j.KeyObject("dof");
  j.KeyBool("active", dof.m_bActive);
  j.KeyInt("blurPasses", dof.m_iBlurPasses);
  j.KeyInt("blurTexSize", dof.m_qsBlurTexSize);
  j.KeyFloat("distance", dof.m_fDistance);
  j.KeyFloat("range", dof.m_fRange);
  j.KeyFloat("near", dof.m_fNear);
  j.KeyFloat("far", dof.m_fFar);
  j.KeyBool("externDepth", dof.m_bExternDepth);
  j.Close('}');

  const fx2dBokeh& bokeh = *g.m_pBokeh;
  j.KeyObject("bokeh");
  j.KeyBool("active", bokeh.m_bActive);
  j.KeyFloat("luminance", bokeh.m_fLuminance);
  j.KeyFloat("sizeFactor", bokeh.m_fSizeFactor);
  j.KeyFloat("colorFactor", bokeh.m_fColorFactor);
  j.KeyFloat("near", bokeh.m_fNear);
  j.KeyFloat("far", bokeh.m_fFar);
  j.KeyInt("pointCount", bokeh.m_iPointCount);
  j.Close('}');

  const fx2dQuadMotionBlur& mb = *qm.m_upQuad_MotionBlur;
  j.KeyObject("motionBlur");
  j.KeyBool("active", mb.m_bActive);
  j.KeyFloat("intensity", mb.m_fIntensity);
  j.KeyInt("samples", mb.m_iSamples);
  j.KeyInt("targetFPS", mb.m_iTargetFPS);
  j.Close('}');

  const fx2dQuadGodRay& gr = *qm.m_upQuad_GodRay;
  j.KeyObject("godRay");
  j.KeyBool("active", gr.m_bActive);
  j.Key("position");
  j.Floats(gr.m_f2Position, 2);
  j.KeyInt("samples", gr.m_iSamples);
  j.KeyFloat("density", gr.m_fDensity);
  j.KeyFloat("weight", gr.m_fWeight);
  j.KeyFloat("decay", gr.m_fDecay);
  j.KeyFloat("exposure", gr.m_fExposure);
  j.Close('}');

  const fx2dQuadPseudoLensFlare& plf = *qm.m_upQuad_PseudoLensFlare;
  j.KeyObject("pseudoLensFlare");
  j.KeyBool("active", plf.m_bActive);
  j.KeyFloat("aspectFactor", plf.m_fAspectFactor);
  j.KeyBool("dirt", plf.m_bDirt);
  j.KeyInt("blurPasses", plf.m_iBlurPasses);
  j.KeyFloat("luminance", plf.m_fLuminance);
  j.KeyFloat("middleGray", plf.m_fMiddleGray);
  j.KeyFloat("whiteCutoff", plf.m_fWhiteCutoff);
  j.KeyVec4("tint", plf.m_f4Tint);
  j.KeyInt("ghosts", plf.m_iGhosts);
  j.KeyBool("halos", plf.m_bHalos);
  j.Close('}');

  const fx2dAnamorphicLensFlare& alf = *g.m_pAnamorphicLensFlare;
  j.KeyObject("anamorphicLensFlare");
  j.KeyBool("active", alf.m_bActive);
  j.KeyInt("blurPasses", alf.m_iBlurPasses);
  j.KeyFloat("luminance", alf.m_fLuminance);
  j.KeyFloat("middleGray", alf.m_fMiddleGray);
  j.KeyFloat("whiteCutoff", alf.m_fWhiteCutoff);
  j.KeyVec4("tint", alf.m_f4Tint);
  j.Close('}');

  const fx2dBloom& bloom = *g.m_pBloom;
  j.KeyObject("bloom");
  j.KeyBool("active", bloom.m_bActive);
  j.KeyInt("blurTexSize", bloom.m_qsBlurTexSize);
  j.KeyInt("blurPasses", bloom.m_iBlurPasses);
  j.KeyFloat("luminance", bloom.m_fLuminance);
  j.KeyFloat("middleGray", bloom.m_fMiddleGray);
  j.KeyFloat("whiteCutoff", bloom.m_fWhiteCutoff);
  j.KeyVec4("tint", bloom.m_f4Tint);
  j.Close('}');

  const fx2dQuadPostCollection& pc = *qm.m_upQuad_PostProcess;
  j.KeyObject("postProcess");
  j.KeyVec4("pixelDistortion", pc.m_vec4PixelDistortion);
  j.KeyVec4("noise", pc.m_vec4Noise);
  j.KeyVec4("greyscale", pc.m_vec4Greyscale);
  j.KeyBool("blackAndWhite", pc.m_bBlackAndWhite);
  j.KeyBool("sepia", pc.m_bSepia);
  j.KeyVec4("hueShift", pc.m_vec4HueShift);
  j.KeyVec4("complement", pc.m_vec4Complement);
  j.KeyVec4("desaturate", pc.m_vec4Desaturate);
  j.KeyVec4("contrast", pc.m_vec4Contrast);
  j.KeyVec4("interlace", pc.m_vec4Interlace);
  j.KeyBool("invert", pc.m_bInvert);
  j.KeyVec4("tint", pc.m_vec4Tint);
  j.KeyFloat("gamma", pc.m_fGamma);
  j.Close('}');

  j.Close('}');
}

void WriteScenes(JsonOut& j, const sysGraphics& g) {
  j.Key("scenes");
  j.Open('[');
  if (g.m_pLoader) {
    for (size_t i = 0; i < g.m_pLoader->scenes.size(); ++i) {
      const c4eScene* pScene = g.m_pLoader->scenes[i].get();
      if (!pScene) continue;
      j.Open('{');
      j.KeyInt("index", static_cast<int64_t>(i));
      j.KeyInt("time", static_cast<int64_t>(pScene->time));
      j.KeyFloat("speed", pScene->speed);
      j.KeyInt("currentCamera", pScene->currentCamera);
      if (i == eSceneShroom) {
        j.Key("materials");
        j.Open('[');
        for (const wchar_t* name : {L"mat.shrooms1", L"mat.shrooms2"}) {
          for (const auto& material : pScene->materials) {
            if (!material || material->name != name) continue;
            j.Open('{');
            j.Key("name");
            j.String(sysWideToUtf8(material->name));
            j.KeyFloat("level", material->block1.level);
            j.Close('}');
            break;
          }
        }
        j.Close(']');
      }
      j.Close('}');
    }
  }
  j.Close(']');
}

}  // namespace

const char* CaptureProgrammeName(int64_t llTime) {
  switch (SceneWindowAt(llTime)) {
    case sysSceneWindow::Kaleidoscope: return "kaleidoscope";
    case sysSceneWindow::Sun: return "sun";
    case sysSceneWindow::Hypercube: return "hypercube";
    case sysSceneWindow::Shroom: return "shroom";
    case sysSceneWindow::Ufo: return "ufo";
    case sysSceneWindow::Alien: return "alien";
    case sysSceneWindow::Greets: return "greets";
    case sysSceneWindow::None: break;
  }
  return "none";
}

std::string CaptureStateJson(const sysGraphics& g, const captureFrameFacts& facts) {
  JsonOut j;
  j.Open('{');
  j.KeyInt("time", facts.llTime);
  j.Key("programme");
  j.String(CaptureProgrammeName(facts.llTime));
  j.KeyFloat("fov", g.m_pFOV ? g.m_pFOV->m_fFOV : 0.0f);
  j.Key("projection");
  j.Open('[');
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) j.Float(g.m_pFOV ? g.m_pFOV->m_mProjection(r, c) : 0.0f);
  }
  j.Close(']');
  WriteEffects(j, g);
  j.KeyObject("overlays");
  j.KeyAlpha("radial", facts.radial);
  j.KeyAlpha("logo", facts.logo);
  j.KeyAlpha("overlay9", facts.overlay9);
  j.Close('}');
  j.KeyInt("instancedQuads", facts.llInstancedQuads);
  j.KeyBool("designLines", facts.bDesignLines);
  WriteScenes(j, g);
  j.KeyFloat("peak", facts.fPeak);
  j.Close('}');
  return j.Text();
}
