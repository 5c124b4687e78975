#pragma once

#include "platform/anim/Particles.h"
#include "platform/core/Component.h"
#include "platform/picture/SceneGraphics.h"

namespace Engine {

/// Short-lived sprites thrown from the object's position: `Emit(count)`
/// starts them, they fly with their velocity under gravity and fade out.
/// They live in world space, so moving the emitter leaves them behind.
class ParticleEmitter : public Component, public WorldDrawable {
public:
    ParticleEmitter();

    ParticleSettings& Settings() { return simulation.Settings; }
    int SortingOrder = 0;
    int SortingLayer = 0;

    void Emit(int count);
    int ParticleCount() const { return int(simulation.Particles().size()); }
    ParticleSimulation& Simulation() { return simulation; }

    void CollectDrawItems(std::vector<SpriteDrawItem>& out, const OrthoProjection& view, float alpha) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnSceneChanged(Scene& previous) override;
    void Update() override;

private:
    ParticleSimulation simulation;
};

} // namespace Engine
