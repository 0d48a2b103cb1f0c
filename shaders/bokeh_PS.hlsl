// Bokeh, pixel stage: the aperture shape (the pentagon texture's red) in the sprite's
// colour, added onto the bokeh layer. Outside the pentagon the sprite would add zero:
// those pixels are dropped rather than blended (the bokeh draws without a depth test, so
// nothing is lost to late depth), which saves the blend of nearly half of every square.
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
    float shape = saturate(g_shape.Sample(g_sampler, input.texcoord).r);
    if (shape <= 0.0f)
        discard;
    return float4(input.color.rgb * shape, shape);
}
