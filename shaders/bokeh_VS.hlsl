// Bokeh, vertex stage: one point per pixel of the grid. A pixel's blur circle is its linear
// view depth's share of near … far (nothing drawn, depth 0, counts as far). Pixels that are
// dim (luminance below the threshold) or nearly in focus give no light; the others spread
// four times their light over a sprite whose radius is the size factor (pixels at 1280 wide,
// scaled to the screen) times the blur circle: colour × brightness above the threshold ×
// colour factor × 400 / sprite area in pixels. A sprite is faint, so only clusters of bright
// pixels add up to a visible shape.
//
// Sprites are at least a few pixels wide wherever the bokeh shows, so one sprite per 2 × 2
// block of pixels draws the same sum as four: the point at the block's even corner carries the
// four pixels' light at their light-weighted centre and mean radius, the other three points
// get size 0 and the geometry stage drops them. That quarters the sprites to set up and fill,
// and fewer, stronger additions lose less of the light to the half-float layer's rounding.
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
// Colours are clamped so that one overflowing pixel cannot light a whole sprite.
static const float kMaxColor = 64.0f;

GS_INPUT main(float3 position : POSITION)
{
    GS_INPUT output;
    // The point's pixel, x from the left and y from the top of the picture (the grid's y runs up).
    const float2 pixel = float2(position.x + floor(g_fWidth * 0.5f), g_fHeight - 1.0f - (position.y + floor(g_fHeight * 0.5f)));
    const float2 blockCorner = floor(pixel * 0.5f) * 2.0f;
    const bool lead = all(pixel == blockCorner);

    // The block's four texels at once; gathered in the order (0,1) (1,1) (1,0) (0,0).
    const float2 uv = (blockCorner + 1.0f) * float2(g_fPixelWidth, g_fPixelHeight);
    const float4 r = max(g_color.GatherRed(g_sampler, uv), 0.0f);
    const float4 g = max(g_color.GatherGreen(g_sampler, uv), 0.0f);
    const float4 b = max(g_color.GatherBlue(g_sampler, uv), 0.0f);
    const float4 depth = g_depth.GatherRed(g_sampler, uv);
    const float4 dx = float4(0.0f, 1.0f, 1.0f, 0.0f);
    const float4 dy = float4(1.0f, 1.0f, 0.0f, 0.0f);
    // A block that hangs over the right or bottom edge of an odd-sized picture counts only its
    // own pixels (the clamped gather repeats the edge).
    const float4 inside = step(blockCorner.x + dx, g_fWidth - 1.0f) * step(blockCorner.y + dy, g_fHeight - 1.0f);

    const float span = max(g_fFar - g_fNear, 0.001f);
    const float4 circle = depth > 0.0f ? saturate((depth - g_fNear) / span) : 1.0f;
    const float4 radius = g_fSizeFactor * circle * g_fWidth / 1280.0f;
    const float4 brightness = r * 0.2126f + g * 0.7152f + b * 0.0722f;
    const float4 excess = brightness - g_fLuminance;
    const float4 lit = (excess > 0.0f && circle > kInFocus && radius >= 1.0f) ? inside : 0.0f;
    // Each pixel's whole light: what its own sprite would add up to over its area.
    const float4 light = lit * saturate(excess * 2.0f) * max(g_fColorFactor, 0.0f) * 400.0f;
    const float3 sum = float3(dot(light, min(r, kMaxColor)), dot(light, min(g, kMaxColor)), dot(light, min(b, kMaxColor)));
    const float4 weight = light * (brightness + 1e-4f);
    const float total = dot(weight, 1.0f);
    const float safeTotal = max(total, 1e-20f);
    const float pixels = dot(weight, radius) / safeTotal;
    const float2 centre = float2(dot(weight, dx), dot(weight, dy)) / safeTotal;

    // In grid units the block's pixel (i, j) lies at (x + i, y − j) from the lead point.
    output.position = mul(float4(position.x + centre.x, position.y - centre.y, 0.0f, 1.0f), g_mWorldViewProjection);
    // The grid lies at z = 0, in front of the orthographic near plane: put the sprites in
    // the middle of the depth range instead (the depth test is off; only clipping matters).
    output.position.z = 0.5f * output.position.w;
    const float area = max(4.0f * pixels * pixels * kShapeFill, 1.0f);
    output.color = float4(sum / area, 1.0f);
    const float size = (lead && total > 0.0f) ? pixels : 0.0f;
    output.size = float2(size * 2.0f * g_fPixelWidth, size * 2.0f * g_fPixelHeight);
    return output;
}
