// Status text: one quad covering the text's rectangle (clip-space left, top, right,
// bottom), made from the vertex index; no vertex buffer.
cbuffer cbText : register(b0)
{
    float4 g_vRect;
};

struct PS_INPUT
{
    float4 position : SV_POSITION;
    float2 texcoord : TEXCOORD0;
};

PS_INPUT main(uint vertex : SV_VertexID)
{
    // Two triangles: (0,0) (1,0) (0,1) and (1,0) (1,1) (0,1) in texture coordinates.
    const float2 corners[6] = { float2(0.0f, 0.0f), float2(1.0f, 0.0f), float2(0.0f, 1.0f),
                                float2(1.0f, 0.0f), float2(1.0f, 1.0f), float2(0.0f, 1.0f) };
    float2 t = corners[min(vertex, 5u)];
    PS_INPUT output;
    output.position = float4(lerp(g_vRect.x, g_vRect.z, t.x), lerp(g_vRect.y, g_vRect.w, t.y), 0.0f, 1.0f);
    output.texcoord = t;
    return output;
}
