// Edge anti-aliasing: where the luminance of the four neighbours differs strongly from
// the centre, the pixel is blended with them along the edge.
#include "fullscreen_ps.hlsli"

cbuffer cbAntialiasing : register(b0)
{
    float2 g_vPixel;    // 1 / screen size
    float2 g_vUnused;
};

Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float2 uv = input.texcoord;
    float4 center = g_texture.Sample(g_sampler, uv);
    float4 left = g_texture.Sample(g_sampler, uv - float2(g_vPixel.x, 0.0f));
    float4 right = g_texture.Sample(g_sampler, uv + float2(g_vPixel.x, 0.0f));
    float4 up = g_texture.Sample(g_sampler, uv - float2(0.0f, g_vPixel.y));
    float4 down = g_texture.Sample(g_sampler, uv + float2(0.0f, g_vPixel.y));

    float lc = Luminance(center.rgb);
    float ll = Luminance(left.rgb), lr = Luminance(right.rgb);
    float lu = Luminance(up.rgb), ld = Luminance(down.rgb);
    float lmin = min(lc, min(min(ll, lr), min(lu, ld)));
    float lmax = max(lc, max(max(ll, lr), max(lu, ld)));
    float contrast = lmax - lmin;
    if (contrast < max(0.05f, lmax * 0.125f))
        return center;

    // Blend across the edge: horizontal neighbours for a vertical edge and vice versa.
    float horizontal = abs(lu + ld - 2.0f * lc);
    float vertical = abs(ll + lr - 2.0f * lc);
    float4 across = horizontal >= vertical ? (up + down) * 0.5f : (left + right) * 0.5f;
    float amount = saturate(contrast / max(lmax, 0.001f)) * 0.5f;
    return lerp(center, across, amount);
}
