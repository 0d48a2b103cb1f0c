// Radial blur: light streaked outwards from the centre of the picture. Each pixel gathers
// samples on the line towards the centre, over `length` of the way (1: all of it), the
// nearer samples weighted more (linear falloff, weights normalised), and the streak is
// blended over the pixel's own colour by the strength (0…1; more counts as 1). The post
// chain feeds it the bright pass and adds the result to the picture.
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

// The streak target is a reduced copy: this many taps are smooth there.
static const int kMaxSamples = 48;

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float2 uv = input.texcoord;
    float2 toCenter = float2(0.5f, 0.5f) - uv;
    int samples = clamp(g_iSamples, 1, kMaxSamples);
    float reach = clamp(g_fLength, 0.0f, 1.0f);
    float4 original = g_texture.SampleLevel(g_sampler, uv, 0.0f);
    float4 sum = 0.0f;
    float weights = 0.0f;
    for (int i = 0; i < samples; ++i)
    {
        float t = (float)i / (float)samples;
        float w = 1.0f - t;
        sum += g_texture.SampleLevel(g_sampler, uv + toCenter * (t * reach), 0.0f) * w;
        weights += w;
    }
    sum /= max(weights, 1e-4f);
    return lerp(original, sum, saturate(g_fStrength));
}
