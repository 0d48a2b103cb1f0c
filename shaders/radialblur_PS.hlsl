// Radial blur: samples towards the centre of the picture, mixed over the original by
// the strength.
#include "fullscreen_ps.hlsli"

cbuffer cbRadialblur : register(b0)
{
    int g_iSamples;
    float g_fLength;
    float g_fStrength;
    float g_fUnused;
};

Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float2 uv = input.texcoord;
    float2 toCenter = float2(0.5f, 0.5f) - uv;
    int samples = clamp(g_iSamples, 1, 64);
    float4 original = g_texture.Sample(g_sampler, uv);
    float4 sum = 0.0f;
    for (int i = 0; i < samples; ++i)
    {
        float t = (float)i / (float)samples * g_fLength;
        sum += g_texture.SampleLevel(g_sampler, uv + toCenter * t, 0.0f);
    }
    sum /= (float)samples;
    return lerp(original, sum, saturate(g_fStrength));
}
