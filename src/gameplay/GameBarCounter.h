#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace Engine {
class Animator;
class PixelText;
} // namespace Engine

namespace Pups {
/// A number on the heads-up display (apples, golden apples, the key) that
/// bops whenever it changes.
class GameBarCounter : public Engine::Component {
public:
    Engine::Handle<Engine::PixelText> TextCounter;
    Engine::Handle<Engine::Animator> Animator;

    /// Only a new value is written. A hidden counter shows itself again for a
    /// value above 0; a shown one bops instead.
    void SetValue(std::int32_t Value);
    /// The text shown now ("" without a label).
    std::string Shown() const;

protected:
    void OnEnable() override;

private:
    void Bop();
};
} // namespace Pups
