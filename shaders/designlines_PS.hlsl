// Design lines: every other screen row is brightened by its entry of the line table
// (first value 0…1), over the source picture.
#include "fullscreen_ps.hlsli"

cbuffer cbDesignlines : register(b0)
{
    float g_fWidth;
    float g_fHeight;
    float g_fPixelWidth;
    float g_fPixelHeight;
};

cbuffer cbLines : register(b1)
{
    float4 g_vLines[4096];
};

Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float4 color = g_texture.Sample(g_sampler, input.texcoord);
    // Only the first H entries are uploaded, and the row index stays below H.
    float rows = clamp(g_fHeight, 1.0f, 4096.0f);
    uint row = (uint)min(floor(input.texcoord.y * rows), rows - 1.0f);
    float lineValue = g_vLines[row].x * ((row & 1u) == 0u ? 1.0f : 0.0f);
    color.rgb += lineValue * 0.15f;
    return color;
}
