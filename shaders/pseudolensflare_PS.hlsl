// Pseudo lens flare: ghosts of the bright parts mirrored through the centre, and an
// optional halo ring, from the bright-pass picture. When the light sits near the middle
// of the frame every ghost lands on it at once: the sum rolls off softly so they stay a
// coloured glow there rather than a white patch over the light.
#include "fullscreen_ps.hlsli"

cbuffer cbPseudoLensflare : register(b0)
{
    float g_fAspect;    // height / width, times the effect's factor
    int g_iGhosts;
    uint g_uHalos;      // 0 or 1
    float g_fUnused;
};

Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);

static const float kDispersal = 0.37f;
static const float kHaloWidth = 0.45f;
// The flare's luminance at which the roll-off halves it.
static const float kShoulder = 0.5f;

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float2 uv = 1.0f - input.texcoord;
    float2 ghostVector = (float2(0.5f, 0.5f) - uv) * kDispersal;
    float3 result = 0.0f;
    int ghosts = clamp(g_iGhosts, 0, 16);
    for (int i = 0; i < ghosts; ++i)
    {
        float2 offset = frac(uv + ghostVector * (float)i);
        float weight = pow(1.0f - saturate(length(float2(0.5f, 0.5f) - offset) / 0.7071f), 10.0f);
        result += g_texture.SampleLevel(g_sampler, offset, 0.0f).rgb * weight;
    }
    if (g_uHalos != 0)
    {
        float2 direction = ghostVector;
        direction.x /= max(g_fAspect, 0.0001f);
        float len = length(direction);
        direction = len > 0.0f ? direction / len : float2(0.0f, 0.0f);
        direction.x *= g_fAspect;
        float2 haloUV = uv + direction * kHaloWidth;
        float2 d = (haloUV - 0.5f) * float2(1.0f / max(g_fAspect, 0.0001f), 1.0f);
        float weight = pow(1.0f - saturate(abs(length(d) - kHaloWidth) / kHaloWidth), 5.0f);
        result += g_texture.SampleLevel(g_sampler, haloUV, 0.0f).rgb * weight;
    }
    result /= 1.0f + Luminance(result) / kShoulder;
    return float4(result, 1.0f);
}
