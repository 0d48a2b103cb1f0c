// Textured (or flat-coloured) quad with alpha. Textured: the texture's colour; otherwise
// the vertex parameter's colour. Alpha is the block's alpha, times the texture's alpha
// when the flag is set (overlays such as the vignette and the logo).
//
// A copy into the four-view scene set (the greets' mixed texts) must not leave its depth,
// glow and motion views undefined: they get (0, 0, 0, 0), which is "nothing here" when
// written and leaves the view as it was under alpha or additive blending.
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

struct PS_OUTPUT_QUAD
{
    float4 color : SV_Target0;
    float4 depth : SV_Target1;
    float4 glow : SV_Target2;
    float4 motion : SV_Target3;
};

PS_OUTPUT_QUAD main(PS_INPUT_2D input)
{
    float4 texel = g_texture.Sample(g_sampler, input.texcoord);
    float4 color = g_iTextured != 0 ? texel : float4(input.color.rgb, 1.0f);
    color.a = g_iFlag != 0 ? color.a * g_fAlpha : g_fAlpha;
    PS_OUTPUT_QUAD output;
    output.color = color;
    output.depth = 0.0f;
    output.glow = 0.0f;
    output.motion = 0.0f;
    return output;
}
