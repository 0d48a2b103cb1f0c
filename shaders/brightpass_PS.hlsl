// Bright pass: scales the picture to the middle grey for the given scene luminance, maps
// it with a white cut-off, keeps only what is left above the threshold and tints it.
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

static const float kThreshold = 5.0f;
static const float kOffset = 10.0f;

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float3 color = g_texture.Sample(g_sampler, input.texcoord).rgb;
    color *= g_fMiddleGray / (g_fLuminance + 0.001f);
    float cutoff = max(g_fWhiteCutoff, 0.001f);
    color *= 1.0f + color / (cutoff * cutoff);
    color = max(color - kThreshold, 0.0f);
    color /= kOffset + color;
    return float4(color * g_f4Tint.rgb, 1.0f);
}
