// God rays: light scattered from bright parts, gathered along the line to the light's
// screen position with density, weight, decay and exposure.
#include "fullscreen_ps.hlsli"

cbuffer cbGodray : register(b0)
{
    float2 g_vLightPosition;    // texture coordinates of the light
    int g_iSamples;
    float g_fDensity;
    float g_fWeight;
    float g_fDecay;
    float g_fExposure;
    float g_fUnused;
};

Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    int samples = clamp(g_iSamples, 1, 128);
    float2 uv = input.texcoord;
    float2 step = (uv - g_vLightPosition) * (g_fDensity / (float)samples);
    float3 color = g_texture.Sample(g_sampler, uv).rgb;
    float illumination = 1.0f;
    for (int i = 0; i < samples; ++i)
    {
        uv -= step;
        color += g_texture.SampleLevel(g_sampler, uv, 0.0f).rgb * illumination * g_fWeight;
        illumination *= g_fDecay;
    }
    return float4(color * g_fExposure, 1.0f);
}
