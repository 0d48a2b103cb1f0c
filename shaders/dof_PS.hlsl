// Depth of field: the sharp picture where the depth is near the focus distance, the
// blurred one where it is farther than the focus range away.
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
    if (g_iExternDepth != 0)
        depth = g_fNear + depth * (g_fFar - g_fNear);
    float blur = saturate(abs(depth - g_fDistance) / max(g_fRange, 0.0001f));
    return lerp(sharp, blurred, blur);
}
