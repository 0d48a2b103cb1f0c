// Surface particles: reads the particle of this vertex from the buffer and pushes it
// away from the attractors (position xyz, radius w; the second array gives a colour).
#include "matrices.hlsli"
#include "particle.hlsli"

cbuffer cbAttractors : register(b1)
{
    uint g_uAttractors;
    uint3 g_vUnused;
    float4 g_vAttractor[8];
    float4 g_vAttractorColor[8];
};

StructuredBuffer<Particle> g_particles : register(t0);

struct GS_INPUT
{
    float4 position : POSITION;
    float4 color : COLOR0;
};

GS_INPUT main(uint vertex : SV_VertexID)
{
    Particle p = g_particles[vertex];
    float3 position = float3(p.px, p.py, p.pz);
    float4 color = float4(p.r, p.g, p.b, p.a);
    uint attractors = min(g_uAttractors, 8u);
    for (uint i = 0; i < attractors; ++i)
    {
        float3 d = position - g_vAttractor[i].xyz;
        float radius = max(g_vAttractor[i].w, 0.001f);
        float influence = saturate(1.0f - length(d) / radius);
        position += normalize(d + 0.0001f) * influence * radius * 0.25f;
        color.rgb = lerp(color.rgb, color.rgb * g_vAttractorColor[i].rgb, influence);
    }
    GS_INPUT output;
    output.position = mul(float4(position, 1.0f), g_mWorld);
    output.color = color;
    return output;
}
