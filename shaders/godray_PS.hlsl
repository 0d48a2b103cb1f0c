// God rays: the glow view gathered along the line from each pixel towards the light's
// screen position. Sample i is weighted by decay^i; the sum is divided by the sum of
// those weights, so the result is a decaying average of the glow along the ray (bounded
// by the brightest glow it crosses), scaled by weight × exposure × 1.5. Density is
// the share of the way to the light that the samples cover. The mix that follows adds
// this to the picture, so the rays fade out over glowing pixels (the light's own face
// stays visible under them) and roll off softly, keeping their colour where they are
// brightest instead of clipping to a flat white field.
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

// Enough for smooth shafts at the glow view's size; more only costs time.
static const int kMaxSamples = 64;
// The average along a ray is dimmer than the glow it starts from: lift it back to about
// the glow's own level next to the light.
static const float kGain = 1.5f;
// How strongly a pixel's own glow holds the rays off it.
static const float kFaceHold = 1.5f;
// The rays' luminance at which the roll-off halves them.
static const float kShoulder = 1.2f;

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    int samples = clamp(g_iSamples, 1, kMaxSamples);
    float2 uv = input.texcoord;
    float2 step = (uv - g_vLightPosition) * (saturate(g_fDensity) / (float)samples);
    float decay = clamp(g_fDecay, 0.0f, 1.0f);
    float3 face = min(g_texture.SampleLevel(g_sampler, uv, 0.0f).rgb, 16.0f);
    float3 sum = 0.0f;
    float weightSum = 0.0f;
    float illumination = 1.0f;
    for (int i = 0; i < samples; ++i)
    {
        sum += min(g_texture.SampleLevel(g_sampler, uv, 0.0f).rgb, 16.0f) * illumination;
        weightSum += illumination;
        illumination *= decay;
        uv -= step;
    }
    float3 rays = sum / max(weightSum, 1e-4f) * (max(g_fWeight, 0.0f) * max(g_fExposure, 0.0f) * kGain);
    rays /= 1.0f + kFaceHold * Luminance(face);
    rays /= 1.0f + Luminance(rays) / kShoulder;
    return float4(rays, 1.0f);
}
