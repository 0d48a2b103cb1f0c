// Plasma: overlapping sine fields in moving colours, tinted lightly by the texture.
#include "fullscreen_ps.hlsli"

cbuffer cbPlasma : register(b0)
{
    float g_fTime;      // seconds
    float3 g_vUnused;   // not set by the program
};

Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float2 p = input.texcoord * 8.0f;
    float t = g_fTime;
    float v = sin(p.x + t);
    v += sin((p.y + t) * 0.5f);
    v += sin((p.x + p.y + t) * 0.5f);
    float2 c = p + float2(sin(t / 3.0f), cos(t / 2.0f)) * 4.0f;
    v += sin(sqrt(dot(c, c) + 1.0f) + t);
    v *= 0.5f;
    float3 color = float3(sin(v * 3.14159f), sin(v * 3.14159f + 2.094f), sin(v * 3.14159f + 4.188f)) * 0.5f + 0.5f;
    float3 texel = g_texture.Sample(g_sampler, input.texcoord).rgb;
    return float4(lerp(color, color * texel, 0.25f), 1.0f);
}
