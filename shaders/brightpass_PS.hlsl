// Bright pass: what is left of the picture above a highlight threshold, for the glows,
// streaks and flares. The colour is exposed to the middle grey for the given scene
// luminance (× middle grey / luminance), brightened towards the white cut-off (× (1 +
// exposed / white²), the cut-off taken in the same exposed units), then only the part
// above the threshold is kept and compressed into 0…1 (excess / (excess + offset)), and
// tinted. At the usual settings (luminance 0.08, grey 0.5, cut-off 0.8) mid tones give
// nothing, a surface at 0.8 about 0.3, one at 1.0 about 0.65 and brighter light approaches 1.
#include "fullscreen_ps.hlsli"

cbuffer cbBrightpass : register(b0)
{
    float g_fLuminance;
    float g_fMiddleGray;
    float g_fWhiteCutoff;
    float g_fUnused;    // not written by the program
    float4 g_f4Tint;
};

Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);

static const float kThreshold = 5.5f;
static const float kOffset = 1.2f;

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float3 color = clamp(g_texture.Sample(g_sampler, input.texcoord).rgb, 0.0f, 1024.0f);
    float exposure = max(g_fMiddleGray, 0.0f) / max(g_fLuminance, 0.001f);
    color *= exposure;
    float white = max(g_fWhiteCutoff * exposure, 0.001f);
    color *= 1.0f + color / (white * white);
    float3 excess = max(color - kThreshold, 0.0f);
    color = excess / (excess + kOffset);
    return float4(color * max(g_f4Tint.rgb, 0.0f), 1.0f);
}
