// Textured (or flat-coloured) quad with alpha. Textured: the texture's colour; otherwise
// the vertex parameter's colour. Alpha is the block's alpha, times the texture's alpha
// when the flag is set (overlays such as the vignette and the logo).
#include "fullscreen_ps.hlsli"

cbuffer cbQuad : register(b0)
{
    int g_iTextured;
    int g_iBlend;
    float g_fAlpha;
    int g_iFlag;
};

Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);

float4 main(PS_INPUT_2D input) : SV_TARGET
{
    float4 texel = g_texture.Sample(g_sampler, input.texcoord);
    float4 color = g_iTextured != 0 ? texel : float4(input.color.rgb, 1.0f);
    color.a = g_iFlag != 0 ? color.a * g_fAlpha : g_fAlpha;
    return color;
}
