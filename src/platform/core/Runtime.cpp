/*
 * Drives the engine's frames and owns the link between the single live Runtime and the static
 * facades. Each frame advances the clocks, spends scaled time in fixed steps, runs the per-frame
 * passes and scheduled calls, then destroys, changes scenes and renders. The Time functions and
 * PauseHold work on the same RuntimeState through the current pointer. Time's getters fall back to
 * defaults when no runtime exists, while its setters abort once their value is accepted.
 */
#include "platform/core/Runtime.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/core/Async.h"
#include "platform/core/Internal.h"
#include "platform/core/Log.h"
#include "platform/core/Time.h"

namespace Engine {

namespace {
// Set by the constructor and cleared as the last act of the destructor body, so code called during
// teardown can still reach the runtime.
Runtime* current = nullptr;
}

RuntimeState* CurrentState() { return current ? &current->State() : nullptr; }

RuntimeState& RequireState(const char* what) {
    if (!current) {
        std::fprintf(stderr, "%s needs a running Engine::Runtime\n", what);
        std::abort();
    }
    return current->State();
}

Runtime::Runtime() : state(std::make_unique<RuntimeState>()) {
    if (current) {
        std::fprintf(stderr, "Only one Engine::Runtime may exist at a time\n");
        std::abort();
    }
    // Set before the persistent scene is made, so code running during that call already finds this
    // runtime.
    current = this;
    MainThread::MarkCurrentAsMain();
    state->persistent.reset(Lifecycle::MakePersistentScene());
}

// Takes things down in dependency order: scenes from last to first, then the persistent scene's
// objects, then the coroutines and the persistent scene itself. Both loops end only because each
// call removes the last element from its list.
Runtime::~Runtime() {
    RuntimeState& s = *state;
    // Shutting down is not a scene change: listeners are not told.
    s.sceneLoaded.RemoveAllListeners();
    s.sceneUnloaded.RemoveAllListeners();
    while (!s.scenes.empty()) Lifecycle::UnloadNow(s, *s.scenes.back());
    Scene& persistent = *s.persistent;
    while (!persistent.RootObjects().empty()) Lifecycle::DestroyObjectNow(*persistent.RootObjects().back());
    s.coroutines.clear();
    s.persistent.reset();
    // Continuations posted for this runtime's objects must not run in the next one.
    MainThread::DiscardPending();
    current = nullptr;
}

Runtime& Runtime::Current() {
    if (!current) {
        std::fprintf(stderr, "No Engine::Runtime exists\n");
        std::abort();
    }
    return *current;
}

Runtime* Runtime::TryCurrent() { return current; }

bool Runtime::InFrame() const { return state->inFrame; }

// The three kinds of hook share one id counter, so an id is unique across all lists and RemoveHook
// needs no kind.
Runtime::HookId Runtime::AddFixedStepHook(StepHook hook) {
    state->fixedHooks.push_back({state->nextHookId, std::move(hook)});
    return state->nextHookId++;
}

Runtime::HookId Runtime::AddRenderHook(StepHook hook) {
    state->renderHooks.push_back({state->nextHookId, std::move(hook)});
    return state->nextHookId++;
}

Runtime::HookId Runtime::AddFrameBeginHook(FrameHook hook) {
    state->beginHooks.push_back({state->nextHookId, std::move(hook)});
    return state->nextHookId++;
}

// An unknown id is ignored. A hook removed while its list is being run can still be called in that
// round, because RunHooks walks a copy.
void Runtime::RemoveHook(HookId id) {
    auto drop = [id](auto& list) { std::erase_if(list, [id](auto& h) { return h.id == id; }); };
    drop(state->fixedHooks);
    drop(state->renderHooks);
    drop(state->beginHooks);
}

void Runtime::RunFrame() {
    auto now = std::chrono::steady_clock::now();
    float dt = 0;
    // The first frame has no predecessor and lasts 0 seconds. Only this overload updates
    // lastFrameClock, so the first frame after a pause measures the whole gap; maxDelta then
    // limits what the game sees of it.
    if (state->clockStarted) dt = std::chrono::duration<float>(now - state->lastFrameClock).count();
    state->clockStarted = true;
    state->lastFrameClock = now;
    RunFrame(dt);
}

void Runtime::RunFrames(int count, float realSeconds) {
    for (int i = 0; i < count; ++i) RunFrame(realSeconds);
}

void Runtime::Run(int targetFps) {
    LoopOptions loop;
    loop.TargetFps = targetFps;
    Run(loop);
}

int Runtime::Run(const LoopOptions& loop) {
    // A paused game looks for focus this often; it draws nothing new meanwhile.
    constexpr std::chrono::milliseconds PAUSED_POLL{50};
    // Clears earlier requests, so a Quit made before Run has no effect.
    quitRequested = false;
    int frames = 0;
    while ((loop.Frames < 0 || frames < loop.Frames) && !quitRequested) {
        if (loop.BeforeFrame && !loop.BeforeFrame(frames)) break;
        // BeforeFrame may itself call Quit, and then no further frame should run.
        if (quitRequested) break;
        if (loop.Paused && loop.Paused()) {
            if (loop.WhilePaused) loop.WhilePaused();
            std::this_thread::sleep_for(PAUSED_POLL);
            // A paused round doesn't count as a frame, so BeforeFrame is called again with the
            // same number.
            continue;
        }
        // Timing starts after BeforeFrame, so only the frame itself counts against the budget. At
        // 60 frames per second a 10 ms frame sleeps about 6.7 ms.
        const auto begin = std::chrono::steady_clock::now();
        if (loop.FrameSeconds > 0)
            RunFrame(loop.FrameSeconds);
        else
            RunFrame();
        ++frames;
        if (loop.TargetFps > 0 && (!loop.Pace || loop.Pace())) {
            const auto budget = std::chrono::duration<double>(1.0 / loop.TargetFps);
            const auto spent = std::chrono::steady_clock::now() - begin;
            if (spent < budget) std::this_thread::sleep_for(budget - spent);
        }
        if (loop.AfterFrame && !loop.AfterFrame(frames)) break;
    }
    return frames;
}

namespace {

// Calls one kind of update on each eligible component. Calls may create, disable or destroy
// components, so eligibility is tested at each component's turn, not once up front.
template <class F> void RunPass(RuntimeState& s, RuntimeState::Pass pass, F call) {
    RuntimeState::PassList& list = s.passes[pass];
    if (list.walking) return; // a frame run from inside a pass does not run that pass again
    list.Compact();
    // Only components present when the pass began; those added during it wait
    // for their Start.
    const uint64_t before = s.nextComponentOrder;
    list.walking = true;
    for (list.cursor = 0; list.cursor < list.entries.size(); ++list.cursor) {
        // Copied, because the call may grow the list and move its storage.
        const RuntimeState::PassList::Entry entry = list.entries[list.cursor];
        // Stopping here instead of skipping relies on entries being sorted by ascending order. If
        // the next order was 7 at the start, an entry numbered 7 or more is new.
        if (entry.order >= before) break;
        Component* c = entry.component;
        if (c && Lifecycle::Live(*c) && Lifecycle::Started(*c) && Lifecycle::Alive(*c)) call(*c);
    }
    list.walking = false;
    list.Compact();
}

// Returns a separate list of pointers, so callers don't iterate the scene list itself; the
// persistent scene comes last.
std::vector<Scene*> AllScenes(RuntimeState& s) {
    std::vector<Scene*> out;
    for (auto& p : s.scenes) out.push_back(p.get());
    out.push_back(s.persistent.get());
    return out;
}

template <class Hooks, class... Args> void RunHooks(const Hooks& hooks, Args... args) {
    // The copy lets a hook add or remove hooks without upsetting the loop; added ones first run in
    // the next round.
    auto copy = hooks;
    for (auto& h : copy) h.fn(args...);
}

} // namespace

void Runtime::RunFrame(float realSeconds) {
    RuntimeState& s = *state;
    s.inFrame = true;
    RunHooks(s.beginHooks);

    // Negative lengths become 0. Real time takes the full length, while the game clocks take at
    // most maxDelta. With maxDelta 0.25 and a time scale of 0.5, a 2 second stall adds 2 to
    // realTime, 0.25 to unscaledTime and 0.125 to gameTime.
    double raw = std::max(0.0f, realSeconds);
    s.realTime += raw;
    s.unscaledDelta = static_cast<float>(std::min<double>(raw, s.maxDelta));
    s.delta = s.unscaledDelta * s.EffectiveTimeScale();
    s.unscaledTime += s.unscaledDelta;
    s.gameTime += s.delta;
    ++s.frame;

    Lifecycle::RunStarts(s);

    // Unspent time carries over to later frames. With a step of 0.02, a delta of 0.05 runs two
    // steps and keeps 0.01. At time scale 0 nothing is added, yet Update still runs.
    s.accumulator += s.delta;
    int steps = 0;
    // A tiny tolerance so frames of exactly one step length do not lose a step to rounding.
    while (s.fixedDelta > 0 && s.accumulator + 1e-9 >= s.fixedDelta && steps < maxFixedSteps) {
        // While set, Time::DeltaTime reports the step length instead of the frame's delta.
        s.inFixed = true;
        RunPass(s, RuntimeState::FIXED_PASS, [](Component& c) { Lifecycle::CallFixedUpdate(c); });
        for (Scene* scene : AllScenes(s))
            for (SceneService* service : scene->HookedServices()) service->FixedStep(s.fixedDelta);
        RunHooks(s.fixedHooks, s.fixedDelta);
        s.inFixed = false;
        s.accumulator -= s.fixedDelta;
        ++steps;
        Lifecycle::RunStarts(s);
    }
    // Reached when the step limit cut the loop short. Whole missed steps are dropped so a slow
    // frame doesn't burden the next: 0.25 at a step of 0.02 runs ten steps, leaves 0.05 and keeps
    // about 0.01.
    if (s.accumulator >= s.fixedDelta) s.accumulator = std::fmod(s.accumulator, static_cast<double>(s.fixedDelta));
    // The tolerance above can let a step take slightly more than was stored.
    if (s.accumulator < 0) s.accumulator = 0;

    Lifecycle::RunStarts(s);
    RunPass(s, RuntimeState::UPDATE_PASS, [](Component& c) { Lifecycle::CallUpdate(c); });
    Invocations::RunDue(s);
    MainThread::Drain();
    Coroutines::ResumeFramePhase(s);
    RunPass(s, RuntimeState::LATE_PASS, [](Component& c) { Lifecycle::CallLateUpdate(c); });
    Coroutines::ResumeEndOfFramePhase(s);
    // Destruction waits until the passes and coroutines are done, and scene changes follow it.
    // Rendering below fetches the scene list anew and so sees the result.
    Lifecycle::FlushDestroyed(s);
    Scenes::ProcessPending(s);

    // The share of a step still unspent: 0.01 left of a 0.02 step gives 0.5, for blending between
    // physics states.
    float alpha = s.fixedDelta > 0 ? static_cast<float>(s.accumulator / s.fixedDelta) : 0.0f;
    alpha = std::min(std::max(alpha, 0.0f), 1.0f);
    for (Scene* scene : AllScenes(s))
        for (SceneService* service : scene->HookedServices()) service->Render(alpha);
    RunHooks(s.renderHooks, alpha);
    s.inFrame = false;
}

namespace {
const RuntimeState* TimeState() { return CurrentState(); }
} // namespace

double Time::GameTime() { return TimeState() ? TimeState()->gameTime : 0; }
float Time::DeltaTime() {
    auto* s = TimeState();
    if (!s) return 0;
    return s->inFixed ? s->fixedDelta : s->delta;
}
float Time::UnscaledDeltaTime() { return TimeState() ? TimeState()->unscaledDelta : 0; }
double Time::UnscaledTime() { return TimeState() ? TimeState()->unscaledTime : 0; }
float Time::FixedDeltaTime() { return TimeState() ? TimeState()->fixedDelta : 0.02f; }
// The value is checked first, so a bad one is logged and ignored even without a runtime.
void Time::SetFixedDeltaTime(float seconds) {
    if (seconds <= 0) {
        Log::Error("SetFixedDeltaTime: the step length must be above 0");
        return;
    }
    RequireState("Time").fixedDelta = seconds;
}
float Time::TimeScale() { return TimeState() ? TimeState()->EffectiveTimeScale() : 1; }
int Time::PauseHolds() { return TimeState() ? *TimeState()->pauseHolds : 0; }
void Time::SetTimeScale(float scale) {
    // Written as a negated test so that NaN, which fails every comparison, is refused too.
    if (!(scale >= 0) || !std::isfinite(scale)) {
        Log::Error("SetTimeScale: the time scale must be 0 or more");
        return;
    }
    // Sets the base scale only; TimeScale reads the effective one, which may differ.
    RequireState("Time").timeScale = scale;
}
int64_t Time::FrameCount() { return TimeState() ? TimeState()->frame : 0; }
double Time::RealtimeSinceStartup() { return TimeState() ? TimeState()->realTime : 0; }
float Time::MaximumDeltaTime() { return TimeState() ? TimeState()->maxDelta : 1.0f / 3.0f; }
void Time::SetMaximumDeltaTime(float seconds) {
    if (seconds <= 0) return;
    RequireState("Time").maxDelta = seconds;
}
bool Time::InFixedStep() { return TimeState() && TimeState()->inFixed; }

std::chrono::system_clock::time_point Time::UtcNow() {
    const RuntimeState* s = TimeState();
    if (!s || !s->utcAtStart) return std::chrono::system_clock::now();
    return *s->utcAtStart +
           std::chrono::round<std::chrono::system_clock::duration>(std::chrono::duration<double>(s->realTime));
}

// Holding twice counts once, so one Release always undoes it. Without a runtime nothing is held.
void PauseHold::Hold() {
    if (Held()) return;
    const RuntimeState* s = TimeState();
    if (!s) return;
    ++*s->pauseHolds;
    counter = s->pauseHolds;
}

void PauseHold::Release() {
    // The counter is a weak reference: if the count is already gone, lock fails and there is
    // nothing to lower.
    if (auto held = counter.lock()) --*held;
    counter.reset();
}

PauseHold& PauseHold::operator=(PauseHold&& other) noexcept {
    if (this != &other) {
        // Gives up this object's own hold before taking over the other's, whose count moves along
        // unchanged. If both held, the total falls from 2 to 1.
        Release();
        counter = std::move(other.counter);
        other.counter.reset();
    }
    return *this;
}

void Runtime::StartClockAt(std::chrono::system_clock::time_point now) {
    // Stores the start as if the clock had run since real time 0. At realTime 30, a `now` of
    // 12:00:00 stores 11:59:30, and ten seconds later UtcNow gives 12:00:10.
    state->utcAtStart =
        now - std::chrono::round<std::chrono::system_clock::duration>(std::chrono::duration<double>(state->realTime));
}

void Invocations::RunDue(RuntimeState& s) {
    // Due calls run in time order; a repeating call catches up on a long frame.
    for (int guard = 0; guard < 100000; ++guard) {
        RuntimeState::Invocation* next = nullptr;
        for (auto& inv : s.invocations) {
            if (inv.cancelled || inv.due > s.gameTime + 1e-6) continue;
            // Equal due times fall back to the order number.
            if (!next || inv.due < next->due || (inv.due == next->due && inv.order < next->order)) next = &inv;
        }
        if (!next) break;
        Component* target = next->target.Get();
        if (!target) {
            next->cancelled = true;
            continue;
        }
        // Copied, and the entry is rescheduled or cancelled before the call, because the handler
        // may change the list and leave `next` dangling. With due 1.0, rate 0.1 and game time
        // 1.35, it runs for 1.0, 1.1, 1.2 and 1.3 and is next due at 1.4.
        std::string method = next->method;
        if (next->repeating) {
            // A rate of 0 or less means once per frame.
            next->due = next->rate > 0 ? next->due + next->rate : s.gameTime + 1e-5;
        } else {
            next->cancelled = true;
        }
        // The handler gets an empty argument. If the target has no table or no such name, the call
        // is used up silently.
        if (const MessageTable* table = target->Messages())
            if (auto* call = table->Find(method)) CallHook(*target, method, [call, target] { (*call)(*target, {}); });
    }
    // Removal waits until the loop is over, so entries are only marked while it runs.
    std::erase_if(s.invocations, [](const RuntimeState::Invocation& inv) { return inv.cancelled || !inv.target; });
}

} // namespace Engine
