// Bokeh, geometry stage: drops the points of size 0 (dim, in focus, or carried by their
// block's lead point) and expands the others into screen-aligned squares of their size,
// textured with the aperture shape.
struct GS_INPUT
{
    float4 position : POSITION;
    float4 color : COLOR0;
    float2 size : TEXCOORD0;
};

struct PS_INPUT
{
    float4 position : SV_POSITION;
    float4 color : COLOR0;
    float2 texcoord : TEXCOORD0;
};

[maxvertexcount(4)]
void main(point GS_INPUT input[1], inout TriangleStream<PS_INPUT> stream)
{
    if (!(input[0].size.x > 0.0f))
        return;
    const float2 corners[4] = { float2(-1.0f, 1.0f), float2(1.0f, 1.0f), float2(-1.0f, -1.0f), float2(1.0f, -1.0f) };
    [unroll]
    for (int i = 0; i < 4; ++i)
    {
        PS_INPUT output;
        output.position = input[0].position + float4(corners[i] * input[0].size * input[0].position.w, 0.0f, 0.0f);
        output.color = input[0].color;
        output.texcoord = float2(corners[i].x * 0.5f + 0.5f, 0.5f - corners[i].y * 0.5f);
        stream.Append(output);
    }
    stream.RestartStrip();
}
