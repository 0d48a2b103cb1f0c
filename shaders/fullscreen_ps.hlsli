// What the pixel stage of a full-screen program receives from fullscreen_vs.hlsli.
struct PS_INPUT_2D
{
    float4 position : SV_POSITION;
    float4 color : COLOR0;
    float2 texcoord : TEXCOORD0;
};

float Luminance(float3 c)
{
    return dot(c, float3(0.2126f, 0.7152f, 0.0722f));
}
