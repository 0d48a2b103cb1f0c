// Bokeh: one point per pixel of the grid; bright pixels out of focus become sprites whose
// size grows with their distance from the focus, dark ones are dropped (size 0).
#include "matrices.hlsli"

cbuffer cbBokeh : register(b1)
{
    float g_fWidth;
    float g_fHeight;
    float g_fPixelWidth;
    float g_fPixelHeight;
    float g_fLuminance;     // threshold
    float g_fSizeFactor;
    float g_fColorFactor;
    float g_fNear;
    float g_fFar;
    float3 g_vUnused;
};

Texture2D g_color : register(t0);
Texture2D g_depth : register(t1);
SamplerState g_sampler : register(s0);

struct GS_INPUT
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 size : TEXCOORD0;  // clip-space half extent
};

float Luminance(float3 c)
{
    return dot(c, float3(0.2126f, 0.7152f, 0.0722f));
}

GS_INPUT main(float3 position : POSITION)
{
    GS_INPUT output;
    float2 uv = float2((position.x + g_fWidth * 0.5f) * g_fPixelWidth, 1.0f - (position.y + g_fHeight * 0.5f) * g_fPixelHeight);
    float4 color = g_color.SampleLevel(g_sampler, uv, 0.0f);
    float depth = saturate(g_depth.SampleLevel(g_sampler, uv, 0.0f).r);
    float brightness = Luminance(color.rgb);
    float size = brightness > g_fLuminance ? g_fSizeFactor * (0.25f + depth) : 0.0f;
    output.position = mul(float4(position, 1.0f), g_mWorldViewProjection);
    // The grid lies at z = 0, in front of the orthographic near plane: put the sprites in
    // the middle of the depth range instead (the depth test is off; only clipping matters).
    output.position.z = 0.5f * output.position.w;
    output.color = float4(color.rgb * g_fColorFactor, saturate(brightness - g_fLuminance));
    output.size = float2(size * 2.0f * g_fPixelWidth, size * 2.0f * g_fPixelHeight);
    return output;
}
