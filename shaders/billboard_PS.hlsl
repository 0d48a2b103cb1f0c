// Billboards: the sprite texture in the point's colour. The sprite is a glow (the sun's
// corona, drawn additively over the scene), so it goes into the glow view as well, where
// the god rays and the lens flare find it; depth and motion get zero, which additive
// blending leaves as they were.
struct PS_INPUT
{
    float4 position : SV_POSITION;
    float4 color : COLOR0;
    float2 texcoord : TEXCOORD0;
};

struct PS_OUTPUT
{
    float4 color : SV_Target0;
    float4 depth : SV_Target1;
    float4 glow : SV_Target2;
    float4 motion : SV_Target3;
};

Texture2D g_texture : register(t0);
SamplerState g_sampler : register(s0);

PS_OUTPUT main(PS_INPUT input)
{
    float4 texel = g_texture.Sample(g_sampler, input.texcoord);
    // The texture's own alpha shapes the sprite (premultiplied for the additive blend);
    // the point's colour tints it (its alpha is not a coverage).
    float3 light = max(texel.rgb * texel.a * input.color.rgb, 0.0f);
    PS_OUTPUT output;
    output.color = float4(light, texel.a);
    output.depth = 0.0f;
    output.glow = float4(light, texel.a);
    output.motion = 0.0f;
    return output;
}
