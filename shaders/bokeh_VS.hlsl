// Bokeh, vertex stage: one point per pixel of the grid. The point reads its pixel's colour
// and linear view depth; its blur circle is the depth's share of near … far (nothing drawn,
// depth 0, counts as far). Points that are dim (luminance below the threshold) or nearly in
// focus get size 0 and the geometry stage drops them; the others become sprites whose radius
// is the size factor (pixels at 1280 wide, scaled to the screen) times the blur circle. The
// sprite spreads four times the pixel's light over its area, so a sprite is faint and only
// clusters of bright pixels add up to a visible shape: colour × brightness above the
// threshold × colour factor × 400 / sprite area in pixels.
#include "matrices.hlsli"

cbuffer cbBokeh : register(b1)
{
    float g_fWidth;
    float g_fHeight;
    float g_fPixelWidth;
    float g_fPixelHeight;
    float g_fLuminance;     // threshold
    float g_fSizeFactor;
    float g_fColorFactor;
    float g_fNear;
    float g_fFar;
    float3 g_vUnused;
};

Texture2D g_color : register(t0);
Texture2D g_depth : register(t1);
SamplerState g_sampler : register(s0);

struct GS_INPUT
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 size : TEXCOORD0;  // clip-space half extent; 0: no sprite
};

// Blur circles below this share of the full size are left to the picture itself.
static const float kInFocus = 0.15f;
// The pentagon covers about this share of its square.
static const float kShapeFill = 0.6f;

float Luminance(float3 c)
{
    return dot(c, float3(0.2126f, 0.7152f, 0.0722f));
}

GS_INPUT main(float3 position : POSITION)
{
    GS_INPUT output;
    float2 uv = float2((position.x + g_fWidth * 0.5f + 0.5f) * g_fPixelWidth,
                       1.0f - (position.y + g_fHeight * 0.5f + 0.5f) * g_fPixelHeight);
    float3 color = max(g_color.SampleLevel(g_sampler, uv, 0.0f).rgb, 0.0f);
    float depth = g_depth.SampleLevel(g_sampler, uv, 0.0f).r;
    float span = max(g_fFar - g_fNear, 0.001f);
    float circle = depth > 0.0f ? saturate((depth - g_fNear) / span) : 1.0f;
    float brightness = Luminance(color);
    float excess = brightness - g_fLuminance;
    float radius = g_fSizeFactor * circle * g_fWidth / 1280.0f;
    bool sprite = excess > 0.0f && circle > kInFocus && radius >= 1.0f;

    output.position = mul(float4(position, 1.0f), g_mWorldViewProjection);
    // The grid lies at z = 0, in front of the orthographic near plane: put the sprites in
    // the middle of the depth range instead (the depth test is off; only clipping matters).
    output.position.z = 0.5f * output.position.w;
    float area = max(4.0f * radius * radius * kShapeFill, 1.0f);
    float gain = saturate(excess * 2.0f) * max(g_fColorFactor, 0.0f) * 400.0f / area;
    output.color = float4(min(color, 64.0f) * gain, 1.0f);
    float pixels = sprite ? radius : 0.0f;
    output.size = float2(pixels * 2.0f * g_fPixelWidth, pixels * 2.0f * g_fPixelHeight);
    return output;
}
