#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace Engine {
class Image;
class PixelText;
} // namespace Engine

namespace Pups {
/// The stepped experience bar: shows the value within its level (the step
/// it lies in) and, animated, rolls over level by level toward the value.
class UIBarController : public Engine::Component {
public:
    Engine::Handle<Engine::PixelText> DisplayLabel;
    /// The child "Progress" when none is given.
    Engine::Handle<Engine::Image> ProgressBar;
    std::string Display;
    std::int32_t Value = 0;
    std::int32_t Max = 0;
    bool FillAnimation = false;
    /// Steps per second, times the step's width: a whole step takes 1 / FillTime s.
    float FillTime = 0.5f;
    float elapsedFillTime = 0;
    std::int32_t DisplayValue = 0;
    std::int32_t DisplayMax = 0;
    /// Per-level increments; the first is 0 so no value lies below the first sum.
    std::vector<std::int32_t> Steps;
    std::vector<std::int32_t> internalSteps;
    std::int32_t internalCurrentStep = 1;
    float screenTime = 0;

    /// Seconds the bar stands still after it appears.
    static constexpr float STILL_SECONDS = 1.0f;

    void Set(std::int32_t value, std::int32_t max);
    /// Shows `v` at once and keeps the value set before as the target, so
    /// an animated bar runs from `v` to it.
    void SetBaseValue(std::int32_t v);
    /// The level shown.
    std::int32_t CurrentStep() const { return internalCurrentStep; }
    /// The fill shown (0..1).
    float Fill() const { return fill; }

    /// One frame of `deltaTime` seconds (Update passes the frame's time).
    void Tick(float deltaTime);

    /// Running sums of `steps`, the last replaced by the one before it (0
    /// before the first).
    static std::vector<std::int32_t> StepSums(const std::vector<std::int32_t>& steps);

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    /// The sum before step k: 0 for the first.
    std::int32_t Below(std::int32_t k) const;
    std::int32_t Width(std::int32_t k) const { return internalSteps[static_cast<std::size_t>(k)] - Below(k); }
    std::int32_t SearchStep() const;
    void ShowAtOnce();
    void Animate(float deltaTime);
    void Refresh();
    void EnsureSums();

    float fill = 0;
    std::vector<std::int32_t> summedFrom;
};
} // namespace Pups
