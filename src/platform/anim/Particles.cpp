/*
 * Spawns, moves and expires particles in one vector kept oldest first, since Emit appends and
 * removal keeps the order. Size and colour are not stored but worked out from a particle's age
 * when asked for.
 */
#include "platform/anim/Particles.h"

#include <algorithm>
#include <cmath>

namespace Engine {

ParticleSimulation::ParticleSimulation(Random01 random01) : random(std::move(random01)) {}

void ParticleSimulation::Emit(int count, Vector2 origin) {
    for (int i = 0; i < count; ++i) {
        Particle p;
        float angle = Range(Settings.AngleMin, Settings.AngleMax) * Mathf::DEG_TO_RAD;
        float speed = Range(Settings.SpeedMin, Settings.SpeedMax);
        // The square root spreads points evenly over the disc: a draw of 0.25 gives half the
        // radius, which encloses a quarter of the area.
        float r = Settings.SpawnRadius * std::sqrt(random());
        float spawnAngle = random() * 2 * Mathf::PI;
        p.Position = origin + Vector2{std::cos(spawnAngle), std::sin(spawnAngle)} * r;
        p.Velocity = Vector2{std::cos(angle), std::sin(angle)} * speed;
        p.Lifetime = std::max(0.01f, Range(Settings.LifetimeMin, Settings.LifetimeMax));
        p.Spin = Range(-180, 180);
        particles.push_back(p);
    }
    // With 480 alive, 50 new and a limit of 500, the 30 at the front go.
    int excess = int(particles.size()) - std::max(0, Settings.MaxParticles);
    if (excess > 0) particles.erase(particles.begin(), particles.begin() + excess);
}

void ParticleSimulation::Update(float dt) {
    if (dt <= 0) return;
    for (auto& p : particles) {
        p.Velocity += Settings.Gravity * dt;
        p.Position += p.Velocity * dt;
        p.Age += dt;
    }
    std::erase_if(particles, [](const Particle& p) { return p.Age >= p.Lifetime; });
}

Color ParticleSimulation::ColorOf(const Particle& p) const {
    return Lerp(Settings.ColorStart, Settings.ColorEnd, p.Life01());
}

float ParticleSimulation::SizeOf(const Particle& p) const {
    return Mathf::Lerp(Settings.SizeStart, Settings.SizeEnd, p.Life01());
}

} // namespace Engine
