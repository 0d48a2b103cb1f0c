// Surface particles: the particle sprite in the particle's colour, into all four views
// of the scene set: colour, the linear view depth of the particle, a little glow, and no
// motion (the cloud's own movement is drawn, not smeared). Texels of the sprite's dark
// rim are dropped, so the square's corners neither show over the neighbours nor hide them
// in the depth views. The depth test still runs ahead of the shading: with a discard and
// no stencil writes the rasteriser tests early and writes depth only for kept pixels.
struct PS_INPUT
{
    float4 position : SV_POSITION;
    float4 color : COLOR0;
    float2 texcoord : TEXCOORD0;
    float viewDepth : TEXCOORD1;
};

struct PS_OUTPUT
{
    float4 color : SV_Target0;
    float4 depth : SV_Target1;
    float4 glow : SV_Target2;
    float4 motion : SV_Target3;
};

static const float kBrightness = 1.5f;

Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);

PS_OUTPUT main(PS_INPUT input)
{
    float4 texel = g_texture.Sample(g_sampler, input.texcoord);
    float coverage = max(texel.a * max(texel.r, max(texel.g, texel.b)), 0.0f);
    clip(coverage - 0.1f);
    // The points are small lights: a little brighter than the surface they came from.
    float3 colour = max(texel.rgb * input.color.rgb, 0.0f) * kBrightness;
    PS_OUTPUT output;
    output.color = float4(colour, 1.0f);
    output.depth = float4(input.viewDepth, input.viewDepth, input.viewDepth, 1.0f);
    output.glow = float4(colour * 0.25f, 1.0f);
    output.motion = float4(0.0f, 0.0f, 0.0f, 1.0f);
    return output;
}
