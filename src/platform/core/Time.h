#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace Engine {

/// The game clock of the running Runtime. Game logic reads time only here.
/// All values hold for the whole frame; inside FixedUpdate and the physics
/// step DeltaTime() is the step length.
class Time {
public:
    /// Game seconds since start (scaled; stands still at time scale 0).
    static double GameTime();
    /// Scaled seconds of this frame (the step length during a physics step).
    static float DeltaTime();
    /// Seconds of this frame before scaling (capped like DeltaTime).
    static float UnscaledDeltaTime();
    /// Unscaled seconds since start.
    static double UnscaledTime();
    /// Length of one physics step, 0.02 s unless changed.
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    /// 1 is normal speed; 0 stops the physics steps and game-time waits.
    /// Reads 0 while a PauseHold is alive, whatever was set.
    static float TimeScale();
    /// The scale in effect once no PauseHold is left.
    static void SetTimeScale(float scale);
    /// PauseHolds of the running Runtime alive now.
    static int PauseHolds();
    /// Frames begun since start (the first frame is 1).
    static int64_t FrameCount();
    /// Real seconds since the runtime started: the wall clock in a live loop,
    /// the sum of given frame times when frames are run with explicit times.
    static double RealtimeSinceStartup();
    /// Frame times above this are cut to it, so a stall does not warp the game.
    static float MaximumDeltaTime();
    static void SetMaximumDeltaTime(float seconds);
    /// True while FixedUpdate and the physics steps run.
    static bool InFixedStep();
    /// The date and time now (UTC), the one way game logic reads it: the
    /// system clock, unless the runtime keeps its own (Runtime::StartClockAt),
    /// which moves on with the frames' time so runs of fixed-length frames see
    /// the same dates every time.
    static std::chrono::system_clock::time_point UtcNow();
};

/// Stops the game for as long as it lives. Every pausing window holds one
/// of its own, so closing one of two does not start the game under the
/// other: the time scale reads 0 until the last hold is released. A hold
/// made without a running Runtime, or outliving it, holds nothing.
class PauseHold {
public:
    /// An empty hold; Hold() takes it.
    PauseHold() = default;
    ~PauseHold() { Release(); }
    PauseHold(PauseHold&& other) noexcept : counter(std::move(other.counter)) { other.counter.reset(); }
    PauseHold& operator=(PauseHold&& other) noexcept;
    PauseHold(const PauseHold&) = delete;
    PauseHold& operator=(const PauseHold&) = delete;

    /// Pauses the running Runtime; a second call while held does nothing.
    void Hold();
    void Release();
    bool Held() const { return !counter.expired(); }

private:
    std::weak_ptr<int> counter;
};

} // namespace Engine
