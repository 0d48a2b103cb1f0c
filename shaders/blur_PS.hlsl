// Separable Gaussian blur, nine taps. Pass selector 0 blurs horizontally, 1 vertically;
// the scale widens the tap spacing (in texels of the texture being blurred).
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

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float width, height;
    g_texture.GetDimensions(width, height);
    float2 texel = float2(1.0f / max(width, 1.0f), 1.0f / max(height, 1.0f));
    float2 direction = g_iPass == 0 ? float2(texel.x, 0.0f) : float2(0.0f, texel.y);
    direction *= max(g_fScale, 0.0f);

    float4 sum = g_texture.Sample(g_sampler, input.texcoord) * g_weights[0];
    [unroll]
    for (int i = 1; i < 5; ++i)
    {
        float2 offset = direction * (float)i;
        sum += g_texture.Sample(g_sampler, input.texcoord + offset) * g_weights[i];
        sum += g_texture.Sample(g_sampler, input.texcoord - offset) * g_weights[i];
    }
    return sum;
}
