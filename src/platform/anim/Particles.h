#pragma once

#include <functional>
#include <vector>

#include "platform/art/Color.h"
#include "platform/core/Math.h"
#include "platform/picture/Sprite.h"

namespace Engine {

/// How an emitter's particles start and age. Ranges are drawn uniformly.
struct ParticleSettings {
    SpritePtr Sprite; ///< none: small squares of the colour
    float LifetimeMin = 0.6f, LifetimeMax = 1.0f;
    float SpeedMin = 1, SpeedMax = 3; ///< world units per second
    /// Direction range in degrees, 0 = right, 90 = up.
    float AngleMin = 0, AngleMax = 360;
    float SizeStart = 0.2f, SizeEnd = 0.05f; ///< world units
    Color ColorStart = Color::White();
    /// Colour at the end of life; its alpha is what the particle fades to.
    Color ColorEnd = Color::White().WithAlpha(0);
    Vector2 Gravity{0, -9.81f};
    /// Start positions spread this far around the emitter.
    float SpawnRadius = 0;
    int MaxParticles = 500;
};

struct Particle {
    Vector2 Position;
    Vector2 Velocity;
    float Age = 0;
    float Lifetime = 1;
    float Spin = 0;

    float Life01() const { return Lifetime > 0 ? Age / Lifetime : 1; }
};

/// The particles of one emitter in world space; plain logic, drawn by the
/// ParticleEmitter component. Randomness comes from the function given, so a
/// seeded engine source keeps runs repeatable.
class ParticleSimulation {
public:
    using Random01 = std::function<float()>;

    explicit ParticleSimulation(Random01 random01);

    ParticleSettings Settings;

    /// Starts `count` particles at `origin` (beyond MaxParticles the oldest go).
    void Emit(int count, Vector2 origin);
    /// Moves and ages them; the dead are removed.
    void Update(float deltaTime);
    void Clear() { particles.clear(); }

    const std::vector<Particle>& Particles() const { return particles; }
    Color ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

private:
    float Range(float a, float b) { return a + (b - a) * random(); }

    Random01 random;
    std::vector<Particle> particles;
};

} // namespace Engine
