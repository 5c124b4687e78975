/*
 * Shows a running total as progress within its current step, such as experience within a level.
 * Update calls Tick, which either animates or jumps to the value and then has Refresh write the
 * fill and text. Value is the overall total, while DisplayValue counts from the start of
 * internalCurrentStep.
 */
#include "screens/UIBarController.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/picture/Image.h"
#include "platform/picture/PixelText.h"

namespace Pups {

// Turns widths into end totals: {10, 20, 30} gives 10, 30, 60, and the last is then pulled back to
// 30.
std::vector<std::int32_t> UIBarController::StepSums(const std::vector<std::int32_t>& steps) {
    std::vector<std::int32_t> sums;
    std::int32_t total = 0;
    for (std::int32_t s : steps) sums.push_back(total += s);
    // The top level has no end: it gets no width, so its bar reads full.
    if (!sums.empty()) sums.back() = sums.size() >= 2 ? sums[sums.size() - 2] : 0;
    return sums;
}

void UIBarController::Awake() {
    if (!ProgressBar.Get())
        if (Engine::GameObject* child = Object().FindChild("Progress"))
            ProgressBar = child->GetComponent<Engine::Image>();
    internalCurrentStep = 1;
    EnsureSums();
}

// Each time the bar is shown it holds still again for STILL_SECONDS.
void UIBarController::OnEnable() { screenTime = 0; }

void UIBarController::EnsureSums() {
    if (summedFrom == Steps && internalSteps.size() == Steps.size()) return;
    internalSteps = StepSums(Steps);
    summedFrom = Steps;
}

std::int32_t UIBarController::Below(std::int32_t k) const {
    return k <= 0 ? 0 : internalSteps[static_cast<std::size_t>(k - 1)];
}

// An exact end belongs to the next step: with ends 10, 30, 30, a Value of 9 is step 0, 10 is step
// 1 and 30 is step 2. No steps gives -1, so callers check for that first.
std::int32_t UIBarController::SearchStep() const {
    const auto n = static_cast<std::int32_t>(internalSteps.size());
    for (std::int32_t k = 0; k < n; ++k)
        if (Value < internalSteps[static_cast<std::size_t>(k)]) return k;
    return n - 1;
}

void UIBarController::Set(std::int32_t value, std::int32_t max) {
    Value = value;
    Max = max;
}

// Call after Set: Value is lent to ShowAtOnce to place the bar at the base, then restored as the
// target to fill toward.
void UIBarController::SetBaseValue(std::int32_t v) {
    const std::int32_t target = Value;
    Value = v;
    ShowAtOnce();
    Value = target;
    elapsedFillTime = 0;
    Refresh();
}

void UIBarController::ShowAtOnce() {
    EnsureSums();
    if (internalSteps.empty()) {
        DisplayValue = Value;
        DisplayMax = Max;
        return;
    }
    const std::int32_t k = SearchStep();
    internalCurrentStep = k;
    DisplayValue = Value - Below(k);
    DisplayMax = Width(k);
}

// Needs at least one step, which Tick checks. With ends 10, 30, 30 and a move from 8 to 15, the
// bar goes 8/10, 10/10, 0/20, then 5/20.
void UIBarController::Animate(float deltaTime) {
    EnsureSums();
    const auto n = static_cast<std::int32_t>(internalSteps.size());
    std::int32_t& c = internalCurrentStep;
    c = std::clamp(c, 0, n - 1);
    screenTime += deltaTime;
    if (screenTime <= STILL_SECONDS) return;
    const std::int32_t k = SearchStep();
    DisplayMax = Width(c);
    // A step is left at the end it runs toward: up once full, down once
    // empty. Moving between steps costs nothing; within one, a unit.
    auto changeStep = [&] {
        if (c < k && DisplayValue >= DisplayMax) {
            ++c;
            DisplayValue = 0;
        } else if (c > k && DisplayValue <= 0) {
            --c;
            DisplayValue = Width(c);
        } else {
            return false;
        }
        DisplayMax = Width(c);
        return true;
    };
    while (changeStep()) {}
    if (DisplayMax == 0) {
        // A step without width (the top level) has nothing to fill over.
        DisplayValue = Value - Below(c);
        elapsedFillTime = 0;
        return;
    }
    // Speed scales with the step's width, so wide and narrow steps take equally long. Fractions of
    // a unit carry over to the next frame.
    elapsedFillTime += deltaTime * FillTime * static_cast<float>(DisplayMax);
    while (elapsedFillTime >= 1) {
        // May lie outside the current step, which drives the bar to that step's edge so changeStep
        // can move on.
        const std::int32_t target = Value - Below(c);
        if (DisplayValue == target && c == k) {
            elapsedFillTime = 0;
            break;
        }
        elapsedFillTime -= 1;
        DisplayValue += target > DisplayValue ? 1 : -1;
        while (changeStep()) {}
        if (DisplayMax == 0) {
            DisplayValue = Value - Below(c);
            elapsedFillTime = 0;
            break;
        }
    }
}

void UIBarController::Refresh() {
    // A step without width (the top level) reads full rather than dividing by 0.
    const bool widthless = DisplayMax == 0 && !internalSteps.empty();
    // 5 of 20 gives 0.25 and "5/20"; 0 of 0 gives "-/-", full only when there are steps.
    if (DisplayValue != 0 || DisplayMax != 0) {
        fill = DisplayMax != 0 ? static_cast<float>(DisplayValue) / static_cast<float>(DisplayMax) : 1.0f;
        Display = std::to_string(DisplayValue) + "/" + std::to_string(DisplayMax);
    } else {
        fill = widthless ? 1.0f : 0.0f;
        Display = "-/-";
    }
    if (Engine::Image* bar = ProgressBar.Get()) bar->SetFillAmount(std::clamp(fill, 0.0f, 1.0f));
    if (Engine::PixelText* label = DisplayLabel.Get()) label->SetText(Display);
}

void UIBarController::Tick(float deltaTime) {
    EnsureSums();
    if (FillAnimation && !internalSteps.empty())
        Animate(deltaTime);
    else
        ShowAtOnce();
    Refresh();
}

void UIBarController::Update() { Tick(Engine::Time::DeltaTime()); }

} // namespace Pups
