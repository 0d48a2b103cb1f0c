// Bokeh: the aperture shape in the sprite's colour.
struct PS_INPUT
{
    float4 position : SV_POSITION;
    float4 color : COLOR0;
    float2 texcoord : TEXCOORD0;
};

Texture2D g_shape : register(t0);
SamplerState g_sampler : register(s0);

float4 main(PS_INPUT input) : SV_TARGET
{
    float shape = g_shape.Sample(g_sampler, input.texcoord).r;
    return float4(input.color.rgb * shape * input.color.a, shape * input.color.a);
}
