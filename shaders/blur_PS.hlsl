// Separable Gaussian blur, nine taps. Pass selector 0 blurs horizontally, 1 vertically;
// the scale widens the tap spacing (in texels of the texture being blurred), each tap
// landing on the nearest whole texel.
//
// The taps are texel loads rather than filtered samples: the blur is drawn 32 to 64 times
// a frame and a filtered tap costs the CPU device half as much again as a load. A blur
// target is the size of the texture it reads, so the pixel's own position is its texel.
// The texture coordinate is not: a target whose viewport is a fraction of a pixel larger
// than its texture (an eighth of 160 × 90 is 20 × 11.25 in 20 × 11) puts the coordinates
// off the texel centres. Taps past an edge read the edge texel, as the clamp sampler would.
#include "fullscreen_ps.hlsli"

cbuffer cbBlur : register(b0)
{
    float2 g_vPixel;    // 1 / screen size (kept for shaders that work in screen pixels)
    int g_iPass;
    float g_fScale;
};

Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);

static const float g_weights[5] = { 0.2270270270f, 0.1945945946f, 0.1216216216f, 0.0540540541f, 0.0162162162f };

float4 Tap(int2 texel, int2 last)
{
    return g_texture.Load(int3(clamp(texel, int2(0, 0), last), 0));
}

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    uint width, height;
    g_texture.GetDimensions(width, height);
    int2 last = max(int2(width, height), int2(1, 1)) - 1;
    int2 texel = int2(input.position.xy);
    // Selected, not branched on: a branch on a constant-buffer value would have the driver
    // build a shader for each value (see texmix_PS.hlsl).
    int2 axis = g_iPass == 0 ? int2(1, 0) : int2(0, 1);
    float scale = clamp(g_fScale, 0.0f, 16384.0f);    // no texture is wider: the offsets stay in range

    float4 sum = Tap(texel, last) * g_weights[0];
    [unroll]
    for (int i = 1; i < 5; ++i)
    {
        int2 offset = axis * (int)floor(scale * (float)i + 0.5f);
        sum += (Tap(texel + offset, last) + Tap(texel - offset, last)) * g_weights[i];
    }
    return sum;
}
