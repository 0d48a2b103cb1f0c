// Mixes up to three textures (first, second, third = t0, t1, t2; f = the factor):
//  0 add         first + second × (1 + f): glow and flare layers onto the picture
//  1 lens dirt   first × (0.25 + second) + first × f: the flare shows through the dirt
//                pattern of the second, strongest where the lens is dirty
//  2 screen      1 − (1 − first)(1 − second) + second × f
//  3 masked      first and second blended by the third's luminance (+ f) through a soft
//                step, so the mask (the plasma) reveals one picture through the other
//  4 blend       first and second blended by f (the two kaleidoscope layers)
// Alpha is the larger of the first two.
#include "fullscreen_ps.hlsli"

cbuffer cbTexmix : register(b0)
{
    int g_iMode;
    float g_fFactor;
    float g_fWidth;
    float g_fHeight;
};

Texture2D g_texture0 : register(t0);
Texture2D g_texture1 : register(t1);
Texture2D g_texture2 : register(t2);
SamplerState g_sampler : register(s0);

static const float kCleanLens = 0.25f;

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float4 a = g_texture0.Sample(g_sampler, input.texcoord);
    float4 b = g_texture1.Sample(g_sampler, input.texcoord);
    float4 c = g_texture2.Sample(g_sampler, input.texcoord);
    // Every mode is computed and one is selected rather than branched to: a driver that
    // specialises a shader on the constant-buffer values its branches test (the software
    // rasteriser does) would otherwise build a new shader for every draw of this one.
    float3 added = a.rgb + b.rgb * (1.0f + g_fFactor);
    float3 dirt = a.rgb * (kCleanLens + b.rgb) + a.rgb * g_fFactor;
    float3 screen = 1.0f - (1.0f - a.rgb) * (1.0f - b.rgb) + b.rgb * g_fFactor;
    float3 masked = lerp(a.rgb, b.rgb, smoothstep(0.3f, 0.7f, saturate(Luminance(c.rgb) + g_fFactor)));
    float3 blended = lerp(a.rgb, b.rgb, saturate(g_fFactor));
    float3 rgb = g_iMode == 1 ? dirt : added;
    rgb = g_iMode == 2 ? screen : rgb;
    rgb = g_iMode == 3 ? masked : rgb;
    rgb = g_iMode == 4 ? blended : rgb;
    return float4(rgb, max(a.a, b.a));
}
