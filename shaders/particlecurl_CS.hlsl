// Surface particles, compute stage: each particle leaves its origin on the surface, is
// carried through a curl-noise field (divergence free, so the cloud swirls in streams
// instead of bunching up) and is back on its origin at the end of the 8-second cycle.
// The displacement is a function of the origin and the cycle time alone, so the same
// time always gives the same cloud (a frame drawn twice is the same) and no error
// accumulates: offset = envelope(phase) × amplitude × curl(noise potential) at the
// origin, the field itself drifting with the phase. Cheap on purpose: twelve cosines a
// particle. The velocity stored is that of the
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

// curl of a smooth vector potential made of sines, drifting with t:
//   P = (sin(1.3y + t) + ½ sin(0.7z − 0.6t),
//        sin(1.1z − 0.8t) + ½ sin(0.9x + 0.5t),
//        sin(1.2x + 0.7t) + ½ sin(0.8y − 0.4t)),
// differentiated analytically (six cosines, no finite differences).
float3 Curl(float3 p, float t)
{
    float dPzdy = 0.4f * cos(p.y * 0.8f - t * 0.4f);
    float dPydz = 1.1f * cos(p.z * 1.1f - t * 0.8f);
    float dPxdz = 0.35f * cos(p.z * 0.7f - t * 0.6f);
    float dPzdx = 1.2f * cos(p.x * 1.2f + t * 0.7f);
    float dPydx = 0.45f * cos(p.x * 0.9f + t * 0.5f);
    float dPxdy = 1.3f * cos(p.y * 1.3f + t);
    return float3(dPzdy - dPydz, dPxdz - dPzdx, dPydx - dPxdy);
}

// The swirl's strength over the cycle: 0 at both ends with zero slope.
float Envelope(float phase)
{
    float s = sin(3.14159265f * phase);
    return s * s;
}

// The flow field at an origin and phase (two octaves: fine eddies and larger streams).
float3 Flow(float3 origin, float phase)
{
    float3 p = origin * kFrequency;
    return (Curl(p, phase * 4.0f) + Curl(p * 0.5f + 3.7f, phase * 2.0f)) * 0.5f;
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
    float3 flow = Flow(origin, phase) * kAmplitude;
    float3 position = origin + flow * Envelope(phase);
    // The last step's movement, taken with this frame's field (it drifts slowly).
    float3 velocity = flow * (Envelope(phase) - Envelope(previousPhase));
    p.px = position.x; p.py = position.y; p.pz = position.z;
    p.vx = velocity.x; p.vy = velocity.y; p.vz = velocity.z;
    g_particles[index] = p;
}
