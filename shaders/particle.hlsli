// One particle of the surface-particle buffer: 52 bytes, declared as scalars so the
// layout is the program's packed one (position, origin, velocity, colour).
struct Particle
{
    float px, py, pz;
    float ox, oy, oz;
    float vx, vy, vz;
    float r, g, b, a;
};
