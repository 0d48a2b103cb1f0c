// Surface particles, compute stage: each particle leaves its origin on the surface, is
// carried through a curl-noise field (divergence free, so the cloud swirls in streams
// instead of bunching up) and is back on its origin at the end of the 8-second cycle.
// The displacement is a function of the origin and the cycle time alone, so the same
// time always gives the same cloud (a frame drawn twice is the same) and no error
// accumulates: offset = envelope(phase) × amplitude × curl(noise potential) at the
// origin, the field itself drifting with the phase. The velocity stored is that of the
// last step (for whatever reads it); colour and origin stay as they are.
#include "particle.hlsli"

cbuffer cbThreads : register(b0)
{
    uint g_uGroupsX;
    uint g_uGroupsY;
    uint g_uCount;
    float g_fUnused;
};

cbuffer cbFrame : register(b1)
{
    float g_fTime;          // ms
    float g_fDelta;         // ms
    float g_fCycleTime;     // s since the cycle began
    float g_fCyclePeriod;   // s
};

RWStructuredBuffer<Particle> g_particles : register(u0);

// Spatial frequency of the field (1 / scene units) and the largest excursion.
static const float kFrequency = 0.07f;
static const float kAmplitude = 30.0f;

// A smooth vector potential: sums of sines, drifting with t.
float3 Potential(float3 p, float t)
{
    return float3(sin(p.y * 1.3f + t) + sin(p.z * 0.7f - t * 0.6f) * 0.5f,
                  sin(p.z * 1.1f - t * 0.8f) + sin(p.x * 0.9f + t * 0.5f) * 0.5f,
                  sin(p.x * 1.2f + t * 0.7f) + sin(p.y * 0.8f - t * 0.4f) * 0.5f);
}

// curl(Potential) by central differences.
float3 Curl(float3 p, float t)
{
    const float e = 0.05f;
    float3 dx = (Potential(p + float3(e, 0, 0), t) - Potential(p - float3(e, 0, 0), t)) / (2.0f * e);
    float3 dy = (Potential(p + float3(0, e, 0), t) - Potential(p - float3(0, e, 0), t)) / (2.0f * e);
    float3 dz = (Potential(p + float3(0, 0, e), t) - Potential(p - float3(0, 0, e), t)) / (2.0f * e);
    return float3(dy.z - dz.y, dz.x - dx.z, dx.y - dy.x);
}

// Where a particle of this origin is at phase 0…1 of the cycle.
float3 Displaced(float3 origin, float phase)
{
    // 0 at both ends with zero slope; the swirl peaks a little after the middle.
    float envelope = pow(sin(3.14159265f * phase), 2.0f);
    float3 p = origin * kFrequency;
    float3 flow = Curl(p, phase * 4.0f) * 0.5f;
    // A second, coarser octave for larger streams.
    flow += Curl(p * 0.5f + 3.7f, phase * 2.0f) * 0.5f;
    return origin + flow * (kAmplitude * envelope);
}

[numthreads(1024, 1, 1)]
void main(uint3 group : SV_GroupID, uint3 thread : SV_GroupThreadID)
{
    uint index = ((group.z * g_uGroupsY + group.y) * g_uGroupsX + group.x) * 1024u + thread.x;
    if (index >= g_uCount)
        return;
    Particle p = g_particles[index];
    float period = max(g_fCyclePeriod, 0.001f);
    float phase = saturate(g_fCycleTime / period);
    float previousPhase = saturate((g_fCycleTime - max(g_fDelta, 0.0f) * 0.001f) / period);
    float3 origin = float3(p.ox, p.oy, p.oz);
    float3 position = Displaced(origin, phase);
    float3 velocity = position - Displaced(origin, previousPhase);
    p.px = position.x; p.py = position.y; p.pz = position.z;
    p.vx = velocity.x; p.vy = velocity.y; p.vz = velocity.z;
    g_particles[index] = p;
}
