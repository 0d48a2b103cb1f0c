// Vertex stage shared by the full-screen programs: the 2D vertex (position in the quad's
// centred pixel space, the descriptor's vertex parameter, texture coordinate) through the
// wrapper's matrices.
#include "matrices.hlsli"

struct VS_INPUT_2D
{
    float3 position : POSITION;
    float4 color : COLOR0;
    float2 texcoord : TEXCOORD0;
};

struct PS_INPUT_2D
{
    float4 position : SV_POSITION;
    float4 color : COLOR0;
    float2 texcoord : TEXCOORD0;
};

PS_INPUT_2D Transform2D(VS_INPUT_2D input)
{
    PS_INPUT_2D output;
    output.position = mul(float4(input.position, 1.0f), g_mWorldViewProjection);
    output.color = input.color;
    output.texcoord = input.texcoord;
    return output;
}
