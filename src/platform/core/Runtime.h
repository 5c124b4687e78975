#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Engine {

struct RuntimeState;

/// How Runtime::Run drives its frames.
struct LoopOptions {
    /// Frames to run; below 0 runs until Quit is asked for (or a callback stops).
    int Frames = -1;
    /// Above 0: every frame lasts exactly this long whatever the wall clock
    /// says, so the run is the same every time (headless runs). 0: a frame
    /// lasts the wall-clock time since the previous one.
    float FrameSeconds = 0;
    /// Above 0: a frame that took less than 1/TargetFps sleeps the rest, when
    /// Pace is unset or says so (a display with vsync paces a frame itself).
    int TargetFps = 0;
    std::function<bool()> Pace;
    /// Before each frame, with the number of frames run so far (window
    /// events, a screenshot of the last frame); false ends the run.
    std::function<bool(int frame)> BeforeFrame;
    /// While true no frame runs (the game stands still without focus):
    /// WhilePaused is called instead, then the loop sleeps a moment.
    std::function<bool()> Paused;
    std::function<void()> WhilePaused;
    /// After each frame, with the number of frames run; false ends the run.
    std::function<bool(int framesRun)> AfterFrame;
};

/// The engine instance: frame loop, clock, scenes, templates and scheduled
/// work. Exactly one exists at a time (a game makes one in main, a test one
/// per case); the static facades (Time, SceneManager, Instantiate...) act on
/// it. Frame order:
///
///   1. frame-begin hooks (input polling), pending Starts
///   2. physics steps from the time accumulator, at most MaxFixedSteps() per
///      frame: FixedUpdate of every component, then each scene service's
///      FixedStep, then the fixed-step hooks (physics plugs in here)
///   3. pending Starts, Update
///   4. calls scheduled by name that are due, main-thread dispatcher
///      (continuations of asynchronous work), tasks waiting for a frame, game
///      or real seconds, a condition or another task
///   5. LateUpdate
///   6. tasks waiting for the end of the frame
///   7. deferred destruction, then scene loads and unloads that are due
///   8. services' Render and the render hooks, with the interpolation fraction
class Runtime {
public:
    using StepHook = std::function<void(float)>;
    using FrameHook = std::function<void()>;
    using HookId = int;

    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    /// The runtime that exists now; aborts when there is none.
    static Runtime& Current();
    static Runtime* TryCurrent();

    /// One frame; its length is the wall-clock time since the previous one.
    void RunFrame();
    /// One frame of exactly this many real seconds (deterministic).
    void RunFrame(float realSeconds);
    /// Frames of a fixed length: what tests and tools use.
    void RunFrames(int count, float realSeconds);
    /// Runs live frames until Quit is asked for; sleeps to keep at most
    /// targetFps frames per second when that is above 0.
    void Run(int targetFps = 60);
    /// Runs frames as `loop` says; returns how many ran.
    int Run(const LoopOptions& loop);
    void Quit() { quitRequested = true; }
    bool QuitRequested() const { return quitRequested; }
    /// True while a frame is running (loads then wait for the frame's end).
    bool InFrame() const;

    /// No window, audio or other device: rendering and audio subsystems check
    /// this and do nothing.
    bool Headless() const { return headless; }
    void SetHeadless(bool value) { headless = value; }

    /// From now on Time::UtcNow() starts at `now` and moves on with the frames'
    /// time (RealtimeSinceStartup) instead of following the system clock.
    void StartClockAt(std::chrono::system_clock::time_point now);

    int MaxFixedSteps() const { return maxFixedSteps; }
    void SetMaxFixedSteps(int steps) { maxFixedSteps = steps < 1 ? 1 : steps; }

    /// Called with the step length after each physics step's FixedUpdates.
    HookId AddFixedStepHook(StepHook hook);
    /// Called at the end of the frame with the interpolation fraction in [0, 1).
    HookId AddRenderHook(StepHook hook);
    /// Called first thing in every frame (input and audio polling).
    HookId AddFrameBeginHook(FrameHook hook);
    void RemoveHook(HookId id);

    RuntimeState& State() { return *state; }

private:
    std::unique_ptr<RuntimeState> state;
    bool headless = false;
    bool quitRequested = false;
    int maxFixedSteps = 10;
};

} // namespace Engine
