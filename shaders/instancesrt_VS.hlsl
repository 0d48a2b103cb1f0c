// Instanced quads: each instance placed by its own matrix (stored as the program builds
// it, row-major, so it is declared row_major here), then the wrapper's world, view and
// projection.
#include "matrices.hlsli"

cbuffer cbInstances : register(b1)
{
    row_major float4x4 g_mInstances[1024];
};

struct VS_INPUT
{
    float3 position : POSITION;
    float2 texcoord : TEXCOORD0;
    uint instance : SV_InstanceID;
};

struct PS_INPUT
{
    float4 position : SV_POSITION;
    float2 texcoord : TEXCOORD0;
};

PS_INPUT main(VS_INPUT input)
{
    PS_INPUT output;
    float4 local = mul(float4(input.position, 1.0f), g_mInstances[min(input.instance, 1023u)]);
    float4 world = mul(local, g_mWorld);
    output.position = mul(mul(world, g_mView), g_mProjection);
    output.texcoord = input.texcoord;
    return output;
}
