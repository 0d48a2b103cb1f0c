// Surface particles: moves each particle through a curl-like noise field; when the cycle
// restarts, every particle returns to its origin on the surface.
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
    float g_fCycleTime;     // s
    float g_fCyclePeriod;   // s
};

RWStructuredBuffer<Particle> g_particles : register(u0);

float3 Field(float3 p, float t)
{
    return float3(sin(p.y * 0.02f + t) - cos(p.z * 0.02f - t),
                  sin(p.z * 0.02f + t * 0.7f) - cos(p.x * 0.02f + t),
                  sin(p.x * 0.02f - t * 0.5f) - cos(p.y * 0.02f + t * 0.3f));
}

[numthreads(1024, 1, 1)]
void main(uint3 group : SV_GroupID, uint3 thread : SV_GroupThreadID)
{
    uint index = ((group.z * g_uGroupsY + group.y) * g_uGroupsX + group.x) * 1024u + thread.x;
    if (index >= g_uCount)
        return;
    Particle p = g_particles[index];
    float dt = g_fDelta * 0.001f;
    if (g_fCycleTime <= dt)
    {
        p.px = p.ox; p.py = p.oy; p.pz = p.oz;
        p.vx = 0.0f; p.vy = 0.0f; p.vz = 0.0f;
    }
    else
    {
        float3 position = float3(p.px, p.py, p.pz);
        float3 velocity = float3(p.vx, p.vy, p.vz);
        float strength = saturate(g_fCycleTime / max(g_fCyclePeriod, 0.001f));
        velocity = velocity * 0.98f + Field(position, g_fTime * 0.0005f) * 40.0f * strength * dt;
        position += velocity;
        p.px = position.x; p.py = position.y; p.pz = position.z;
        p.vx = velocity.x; p.vy = velocity.y; p.vz = velocity.z;
    }
    g_particles[index] = p;
}
