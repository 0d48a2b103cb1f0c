// Edge anti-aliasing in the manner of the fast approximate filters: the luma of the four
// diagonal neighbours gives the local edge direction; where the contrast around the pixel
// is below a threshold (relative to the brightest neighbour, with an absolute floor for
// dark areas) the pixel stays as it is, otherwise it becomes the average of two or four
// taps along the edge, the wider pair kept only when its luma stays within the
// neighbourhood's range (so thin features do not smear). Luma is taken from the colour
// compressed into 0…1 (HDR edges next to bright light are found like any others).
#include "fullscreen_ps.hlsli"

cbuffer cbAntialiasing : register(b0)
{
    float2 g_vPixel;    // 1 / screen size
    float2 g_vUnused;
};

Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);

static const float kEdgeThreshold = 0.125f;
static const float kEdgeThresholdMin = 0.04f;
static const float kReduceMin = 1.0f / 128.0f;
static const float kReduceMul = 1.0f / 8.0f;
static const float kSpanMax = 8.0f;

float Luma(float3 c)
{
    float l = Luminance(max(c, 0.0f));
    return sqrt(l / (1.0f + l));
}

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float2 uv = input.texcoord;
    float2 pixel = g_vPixel;
    float4 center = g_texture.SampleLevel(g_sampler, uv, 0.0f);
    float lumaNW = Luma(g_texture.SampleLevel(g_sampler, uv + float2(-1.0f, -1.0f) * pixel, 0.0f).rgb);
    float lumaNE = Luma(g_texture.SampleLevel(g_sampler, uv + float2(1.0f, -1.0f) * pixel, 0.0f).rgb);
    float lumaSW = Luma(g_texture.SampleLevel(g_sampler, uv + float2(-1.0f, 1.0f) * pixel, 0.0f).rgb);
    float lumaSE = Luma(g_texture.SampleLevel(g_sampler, uv + float2(1.0f, 1.0f) * pixel, 0.0f).rgb);
    float lumaM = Luma(center.rgb);

    float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
    float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));
    if (lumaMax - lumaMin < max(kEdgeThresholdMin, lumaMax * kEdgeThreshold))
        return center;

    float2 direction;
    direction.x = -((lumaNW + lumaNE) - (lumaSW + lumaSE));
    direction.y = ((lumaNW + lumaSW) - (lumaNE + lumaSE));
    float reduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * 0.25f * kReduceMul, kReduceMin);
    float scale = 1.0f / (min(abs(direction.x), abs(direction.y)) + reduce);
    direction = clamp(direction * scale, -kSpanMax, kSpanMax) * pixel;

    float4 a = 0.5f * (g_texture.SampleLevel(g_sampler, uv + direction * (1.0f / 3.0f - 0.5f), 0.0f) +
                       g_texture.SampleLevel(g_sampler, uv + direction * (2.0f / 3.0f - 0.5f), 0.0f));
    float4 b = a * 0.5f + 0.25f * (g_texture.SampleLevel(g_sampler, uv - direction * 0.5f, 0.0f) +
                                   g_texture.SampleLevel(g_sampler, uv + direction * 0.5f, 0.0f));
    float lumaB = Luma(b.rgb);
    float4 result = (lumaB < lumaMin || lumaB > lumaMax) ? a : b;
    result.a = center.a;
    return result;
}
