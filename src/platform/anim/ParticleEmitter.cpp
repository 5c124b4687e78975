/*
 * Ties a particle simulation to the scene: Update passes it the frame time, Emit starts particles
 * at the object's current position, and CollectDrawItems turns each particle into a sprite draw
 * item. The emitter registers with the scene's SceneGraphics when enabled and leaves it when
 * disabled.
 */
#include "platform/anim/ParticleEmitter.h"

#include "platform/art/Bitmap.h"
#include "platform/core/Random.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/picture/Camera.h"

namespace Engine {

namespace {

// Particles without a sprite of their own are plain squares of their colour.
const Sprite& SquareSprite() {
    static const SpritePtr square = Sprite::FromBitmap(Bitmap(1, 1, {255, 255, 255, 255}), 0.5f, 0.5f, 1, "particle");
    return *square;
}

} // namespace

ParticleEmitter::ParticleEmitter() : simulation([] { return Random::Value(); }) {}

void ParticleEmitter::Emit(int count) { simulation.Emit(count, GetTransform().Position().XY()); }

void ParticleEmitter::OnEnable() { GetScene().Service<SceneGraphics>().Add(this); }
void ParticleEmitter::OnDisable() { GetScene().Service<SceneGraphics>().Remove(this); }
void ParticleEmitter::OnSceneChanged(Scene& previous) { MoveRegistration(previous, *this); }

void ParticleEmitter::Update() { simulation.Update(Time::DeltaTime()); }

void ParticleEmitter::CollectDrawItems(std::vector<SpriteDrawItem>& out, const OrthoProjection& view, float) {
    const Sprite& sprite = simulation.Settings.Sprite ? *simulation.Settings.Sprite : SquareSprite();
    float z = GetTransform().Position().z;
    for (const Particle& p : simulation.Particles()) {
        float size = simulation.SizeOf(p);
        // Scales the sprite's width to the particle's size, keeping its proportions: 2 units wide
        // at size 0.5 gives 0.25. The lower bound avoids dividing by zero.
        float scale = size / std::max(sprite.WorldWidth(), 1e-6f);
        // Spin is the whole turn over a lifetime, not a speed: a Spin of 90 stands at 45 halfway
        // through.
        SpriteDrawItem item = PlaceSprite(sprite, view, Vector3(p.Position.x, p.Position.y, z), p.Spin * p.Life01(),
                                          {scale, scale}, false, false);
        item.Tint = simulation.ColorOf(p);
        item.SortingOrder = SortingOrder;
        item.SortingLayer = SortingLayer;
        out.push_back(item);
    }
}

} // namespace Engine
