// Surface particles, vertex stage: reads the particle of this vertex from the buffer and
// lets the attractors of block A (position xyz, radius w; the second array a colour) pull
// it: within the radius a particle moves towards the point by up to a fifth of the way,
// most strongly close to it, and takes on the attractor's colour by the same share.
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

static const float kPull = 0.2f;

GS_INPUT main(uint vertex : SV_VertexID)
{
    Particle p = g_particles[vertex];
    float3 position = float3(p.px, p.py, p.pz);
    float4 color = float4(p.r, p.g, p.b, p.a);
    uint attractors = min(g_uAttractors, 8u);
    // Every slot is visited and only the used ones apply, through selects: a loop or branch
    // on the constant-buffer count is one a driver may specialise (and rebuild) the shader on.
    for (uint i = 0; i < 8u; ++i)
    {
        float3 d = g_vAttractor[i].xyz - position;
        float radius = max(g_vAttractor[i].w, 0.001f);
        float influence = saturate(1.0f - length(d) / radius);
        influence *= influence;
        bool used = i < attractors;
        position = used ? position + d * (influence * kPull) : position;
        color.rgb = used ? lerp(color.rgb, color.rgb * g_vAttractorColor[i].rgb, influence) : color.rgb;
    }
    GS_INPUT output;
    output.position = mul(float4(position, 1.0f), g_mWorld);
    output.color = color;
    return output;
}
