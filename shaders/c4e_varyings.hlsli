// What the scene vertex shader hands the scene pixel shader: the clip position, world-space
// position and tangent frame, texture coordinate, vertex colour, view depth, this and the
// previous frame's clip positions (for the motion output) and the vector to the eye.
struct c4eVaryings
{
    float4 position : SV_Position;
    float3 worldPosition : TEXCOORD0;
    float3 normal : TEXCOORD1;
    float3 tangent : TEXCOORD2;
    float3 binormal : TEXCOORD3;
    float2 texcoord : TEXCOORD4;
    float4 colour : TEXCOORD5;
    float viewDepth : TEXCOORD6;
    float4 currentClip : TEXCOORD7;
    float4 previousClip : TEXCOORD8;
    float3 toEye : TEXCOORD9;
};
