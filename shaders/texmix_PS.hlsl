// Mixes up to three textures. Modes: 0 add the second to the first; 1 the first modulated
// by the second; 2 screen; 3 first and second blended by the third's luminance; 4 linear
// blend by the factor. The factor is also added as a share of the second texture in 0–2.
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

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float4 a = g_texture0.Sample(g_sampler, input.texcoord);
    float4 b = g_texture1.Sample(g_sampler, input.texcoord);
    float4 c = g_texture2.Sample(g_sampler, input.texcoord);
    float3 rgb;
    if (g_iMode == 1)
        rgb = a.rgb * b.rgb + a.rgb * g_fFactor;
    else if (g_iMode == 2)
        rgb = 1.0f - (1.0f - a.rgb) * (1.0f - b.rgb) + b.rgb * g_fFactor;
    else if (g_iMode == 3)
        rgb = lerp(a.rgb, b.rgb, saturate(Luminance(c.rgb) + g_fFactor));
    else if (g_iMode == 4)
        rgb = lerp(a.rgb, b.rgb, saturate(g_fFactor));
    else
        rgb = a.rgb + b.rgb * (1.0f + g_fFactor);
    return float4(rgb, max(a.a, b.a));
}
