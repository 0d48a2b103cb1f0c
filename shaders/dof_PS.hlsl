// Depth of field: the sharp picture around the focus, the blurred one away from it.
// Near and far are the lens's focusing range: the focus is at `distance` scene units,
// clamped into near … far. A zone of ± range × focus around it stays sharp, and beyond
// that the blur grows linearly to full over half the span far − near.
// The depth is the scene's linear view depth; with the external-depth switch it is the
// external texture's 0…1 value standing for near … far. Pixels where nothing was drawn
// (depth 0: the cleared sky) count as infinitely far.
#include "fullscreen_ps.hlsli"

cbuffer cbDOF : register(b0)
{
    float g_fDistance;
    float g_fRange;
    float g_fNear;
    float g_fFar;
    int g_iExternDepth;    // 1: depth in 0…1 between near and far; 0: depth in scene units
    float3 g_vUnused;
};

Texture2D g_sharp : register(t0);
Texture2D g_blurred : register(t1);
Texture2D g_depth : register(t2);
SamplerState g_sampler : register(s0);

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float4 sharp = g_sharp.Sample(g_sampler, input.texcoord);
    float4 blurred = g_blurred.Sample(g_sampler, input.texcoord);
    float depth = g_depth.Sample(g_sampler, input.texcoord).r;
    float span = max(abs(g_fFar - g_fNear), 0.001f);
    if (g_iExternDepth != 0)
        depth = g_fNear + saturate(depth) * (g_fFar - g_fNear);
    else if (!(depth > 0.0f))
        depth = 1e30f;
    float focus = clamp(g_fDistance, min(g_fNear, g_fFar), max(g_fNear, g_fFar));
    float sharpZone = max(g_fRange, 0.0f) * focus;
    float blur = saturate((abs(depth - focus) - sharpZone) / (0.5f * span));
    return lerp(sharp, blurred, blur);
}
