// Status text: the rasterised text, straight alpha.
struct PS_INPUT
{
    float4 position : SV_POSITION;
    float2 texcoord : TEXCOORD0;
};

Texture2D g_text : register(t0);
SamplerState g_sampler : register(s0);

float4 main(PS_INPUT input) : SV_TARGET
{
    return g_text.Sample(g_sampler, input.texcoord);
}
