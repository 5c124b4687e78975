/*
 * Checks when coroutine tasks resume, when they are stopped, and how work on other threads gets
 * back to the main thread. The runner component writes down each step with the frame number and
 * its update count, so a single expected string proves both the frame and the place within it. A
 * second counter follows task locals, which shows whether a stopped task's frame was really freed.
 * The asynchronous tests at the end run the frame loop until a result arrives, because completion
 * is delivered by frames and not by the worker.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Probe.h"

using namespace Engine;
using CoreTest::CoreFixture;
using Strings = std::vector<std::string>;

namespace {

/// Counts how many frames of tasks are alive, to see that a stopped task's
/// frame (and its locals) really goes.
struct Alive {
    static int& Count() {
        static int n = 0;
        return n;
    }
    // Declared as a local of a task, it goes up when the body starts running and down when the
    // body ends or its suspended frame is destroyed.
    Alive() { ++Count(); }
    ~Alive() { --Count(); }
};

class Runner : public Component {
public:
    Strings steps;
    bool flag = false;
    int updates = 0;

    void Note(const std::string& s) {
        // Gives text such as "frame@2/u2": the step, the frame count, then the updates so far.
        // Resuming before Update in that frame would give "frame@2/u1" instead.
        steps.push_back(s + "@" + std::to_string(Time::FrameCount()) + "/u" + std::to_string(updates));
    }

    Task Frames(int n) {
        Alive a;
        for (int i = 0; i < n; ++i) {
            co_await NextFrame();
            Note("frame");
        }
    }
    Task EndFrames() {
        Note("start");
        co_await EndOfFrame();
        Note("end");
        co_await EndOfFrame();
        Note("end");
    }
    Task GameSeconds(float s) {
        Alive a;
        co_await WaitForSeconds(s);
        Note("game");
    }
    Task RealSeconds(float s) {
        co_await WaitForSecondsRealtime(s);
        Note("real");
    }
    Task Until() {
        // The lambda reads the flag through this, so the component has to outlive the wait.
        co_await WaitUntil([this] { return flag; });
        Note("until");
        co_await WaitWhile([this] { return flag; });
        Note("while");
    }
    Task Child(float s) {
        Note("child");
        co_await WaitForSeconds(s);
        Note("child done");
    }
    Task Parent() {
        // Awaiting a Task runs it as a child from here; AwaitsStarted below takes a Coroutine
        // instead and waits for one that is already running.
        co_await Child(0.04f);
        Note("parent");
        co_await Child(0); // a child that ends at its first step... after one frame
        Note("parent again");
    }
    Task Instant() {
        Note("instant");
        co_return;
    }
    Task AwaitsStarted(Coroutine other) {
        co_await other;
        Note("other ended");
    }
    Task DisablesItself() {
        Alive a;
        co_await NextFrame();
        // Disabling stops the component's tasks, but this one is executing at that moment, so it
        // can only be ended once it suspends again.
        SetEnabled(false);
        Note("after disable"); // runs on: the task ends at its next wait
        co_await NextFrame();
        Note("never");
    }
    Task Throws() {
        // The wait comes first so that the exception leaves the body during a frame and not inside
        // StartCoroutine.
        co_await NextFrame();
        throw std::runtime_error("boom");
    }

protected:
    void Update() override { ++updates; }
};

class TaskTest : public CoreFixture {
protected:
    Runner* MakeRunner() {
        Runner* r = scene().CreateObject("Runner")->AddComponent<Runner>();
        // For the first runner of a test this leaves the frame count and the update count both at
        // 1, the base for the expected "@1/u1" strings.
        CoreFixture::Frames(1); // started, one update done
        return r;
    }
};

TEST_F(TaskTest, NextFrameResumesAfterUpdateOfTheFollowingFrames) {
    Runner* r = MakeRunner();
    Coroutine c = r->StartCoroutine(r->Frames(2));
    EXPECT_FALSE(c.IsDone());
    CoreFixture::Frames(3);
    // Started after frame 1, the two waits end in frames 2 and 3, each after that frame's Update
    // has raised the count.
    EXPECT_EQ(r->steps, (Strings{"frame@2/u2", "frame@3/u3"}));
    EXPECT_TRUE(c.IsDone());
    EXPECT_EQ(Alive::Count(), 0);
}

TEST_F(TaskTest, EndOfFrameResumesAfterLateUpdateOfTheSameFrame) {
    Runner* r = MakeRunner();
    r->StartCoroutine(r->EndFrames());
    CoreFixture::Frames(2);
    EXPECT_EQ(r->steps, (Strings{"start@1/u1", "end@2/u2", "end@3/u3"}))
        << "started between frames: the first end of frame is the next frame's";
}

TEST_F(TaskTest, GameSecondsFollowTheTimeScale) {
    struct Case {
        float scale;
        int frames;
        bool done;
    };
    // The wait is 0.1 s and the results fit frames of 0.02 s: four frames give 0.08, five give
    // 0.1, and at scale 2 three give 0.12. At scale 0 no number of frames is enough.
    for (Case c : {Case{1, 4, false}, Case{1, 5, true}, Case{0, 100, false}, Case{2, 3, true}}) {
        Runner* r = MakeRunner();
        Time::SetTimeScale(c.scale);
        Coroutine co = r->StartCoroutine(r->GameSeconds(0.1f));
        CoreFixture::Frames(c.frames);
        EXPECT_EQ(co.IsDone(), c.done) << "scale " << c.scale << " frames " << c.frames;
        Time::SetTimeScale(1);
        // The task at scale 0 is still waiting here, so only destroying its object frees the frame
        // and lets the count below reach 0.
        Destroy(&r->Object());
        CoreFixture::Frames(1);
    }
    EXPECT_EQ(Alive::Count(), 0);
}

TEST_F(TaskTest, RealSecondsIgnoreTheTimeScale) {
    Runner* r = MakeRunner();
    Time::SetTimeScale(0);
    Coroutine co = r->StartCoroutine(r->RealSeconds(0.1f));
    // Four frames are too few and the fifth completes the wait, the same as at scale 1 above
    // although game time stands still.
    CoreFixture::Frames(4);
    EXPECT_FALSE(co.IsDone());
    CoreFixture::Frames(1);
    EXPECT_TRUE(co.IsDone());
}

TEST_F(TaskTest, WaitUntilAndWhileCheckEveryFrame) {
    Runner* r = MakeRunner();
    r->StartCoroutine(r->Until());
    CoreFixture::Frames(3);
    EXPECT_TRUE(r->steps.empty());
    r->flag = true;
    CoreFixture::Frames(1);
    // One frame from MakeRunner and three with the flag down make four, so the condition is first
    // seen true in frame 5. The flag then stays up through frames 6 and 7 and is seen down in
    // frame 8.
    EXPECT_EQ(r->steps, (Strings{"until@5/u5"}));
    CoreFixture::Frames(2);
    r->flag = false;
    CoreFixture::Frames(1);
    EXPECT_EQ(r->steps, (Strings{"until@5/u5", "while@8/u8"}));

    // Already satisfied: no wait at all.
    r->steps.clear();
    // The flag is still down, so this task suspends. It notes nothing later either, because no
    // frame runs to check its condition again.
    Coroutine c = r->StartCoroutine(r->Until());
    r->flag = false;
    EXPECT_TRUE(r->steps.empty());
    r->flag = true;
    // With the flag up the first wait passes inside StartCoroutine, so the note carries the
    // current frame 8 without another frame being run.
    Coroutine d = r->StartCoroutine(r->Until());
    EXPECT_EQ(r->steps, (Strings{"until@8/u8"}));
}

TEST_F(TaskTest, AwaitingATaskRunsItAsAChildAndResumesWhenItEnds) {
    Runner* r = MakeRunner();
    Coroutine parent = r->StartCoroutine(r->Parent());
    // The child's first step runs inside StartCoroutine, before any further frame.
    EXPECT_EQ(r->steps, (Strings{"child@1/u1"}));
    CoreFixture::Frames(2);
    // The child's 0.04 s take two frames, from 1 to 3. In frame 3 the parent resumes and starts
    // the second child at once, so three notes share that frame.
    EXPECT_EQ(r->steps, (Strings{"child@1/u1", "child done@3/u3", "parent@3/u3", "child@3/u3"}))
        << "the parent goes on in the frame its child ends";
    CoreFixture::Frames(1);
    EXPECT_EQ(r->steps.back(), "parent again@4/u4");
    EXPECT_TRUE(parent.IsDone());

    r->steps.clear();
    Coroutine instant = r->StartCoroutine(r->Instant());
    EXPECT_TRUE(instant.IsDone());
    // The awaited task has already ended, so the waiter runs through to its end inside
    // StartCoroutine.
    Coroutine waiter = r->StartCoroutine(r->AwaitsStarted(instant));
    EXPECT_TRUE(waiter.IsDone()) << "awaiting a finished task does not wait";

    Coroutine slow = r->StartCoroutine(r->Frames(2));
    r->StartCoroutine(r->AwaitsStarted(slow));
    CoreFixture::Frames(2);
    // The waiter goes on in frame 6, the same frame in which the task it awaits takes its last
    // step, and its note comes after that step.
    EXPECT_EQ(r->steps, (Strings{"instant@4/u4", "other ended@4/u4", "frame@5/u5", "frame@6/u6", "other ended@6/u6"}));
}

TEST_F(TaskTest, TasksStopWithTheirComponent) {
    struct Case {
        const char* what;
        // Gets the runner while two tasks are waiting on it, and has to bring it into a state in
        // which they may not go on.
        std::function<void(Runner&)> act;
    };
    const Case cases[] = {
        {"disabled", [](Runner& r) { r.SetEnabled(false); }},
        {"deactivated", [](Runner& r) { r.Object().SetActive(false); }},
        {"parent deactivated",
         [](Runner& r) {
             // Only the new parent is switched off; the runner's own active flag and enabled flag
             // stay on, so this covers deactivation through the hierarchy.
             GameObject* p = r.GetScene().CreateObject("P");
             r.Object().SetParent(p);
             p->SetActive(false);
         }},
        {"destroyed", [](Runner& r) { Destroy(&r); }},
        {"object destroyed", [](Runner& r) { Destroy(&r.Object()); }},
        {"stopped", [](Runner& r) { r.StopAllCoroutines(); }},
    };
    for (const Case& c : cases) {
        Runner* r = MakeRunner();
        Coroutine a = r->StartCoroutine(r->Frames(100));
        Coroutine b = r->StartCoroutine(r->GameSeconds(5));
        // Both bodies have already run up to their first wait, so both locals exist before
        // anything is stopped.
        EXPECT_EQ(Alive::Count(), 2) << c.what;
        c.act(*r);
        // Gives a deferred Destroy a frame to finish. The handles stay usable after the runner
        // itself is gone.
        CoreFixture::Frames(1);
        EXPECT_TRUE(a.IsDone()) << c.what;
        EXPECT_TRUE(b.IsDone()) << c.what;
        EXPECT_EQ(Alive::Count(), 0) << c.what << ": the task's frame was destroyed";
        // Some cases leave a disabled or inactive runner, or the extra parent, in the scene.
        // Clearing all roots gives the next case an empty start.
        for (Scene* s : SceneManager::LoadedScenes())
            for (GameObject* o : s->RootObjects()) Destroy(o);
        CoreFixture::Frames(1);
    }
}

TEST_F(TaskTest, StopOneTaskAndSelfDisableWhileRunning) {
    Runner* r = MakeRunner();
    Coroutine a = r->StartCoroutine(r->Frames(100));
    Coroutine b = r->StartCoroutine(r->Frames(2));
    r->StopCoroutine(a);
    // Stopping by handle shows at once, without a frame, and leaves the component's other task
    // running.
    EXPECT_TRUE(a.IsDone());
    EXPECT_FALSE(b.IsDone());
    CoreFixture::Frames(2);
    EXPECT_TRUE(b.IsDone());

    r->steps.clear();
    Coroutine c = r->StartCoroutine(r->DisablesItself());
    CoreFixture::Frames(3);
    EXPECT_TRUE(c.IsDone());
    // The task starts at frame 3 and resumes in frame 4, where it disables its component and still
    // writes the note. It is ended at the next wait, so "never" does not appear.
    EXPECT_EQ(r->steps, (Strings{"after disable@4/u4"}));
    EXPECT_EQ(Alive::Count(), 0);
}

TEST_F(TaskTest, StartingOnAnInactiveComponentIsRefused) {
    Runner* r = MakeRunner();
    r->SetEnabled(false);
    Coroutine c = r->StartCoroutine(r->Frames(1));
    // A refused start gives a handle that is not valid yet counts as done, so code polling IsDone
    // does not wait forever.
    EXPECT_FALSE(c.IsValid());
    EXPECT_TRUE(c.IsDone());
    EXPECT_EQ(Alive::Count(), 0);
    EXPECT_EQ(log.Lines(LogLevel::Error),
              (Strings{"StartCoroutine: Runner is not active and enabled; the task does not run"}));
}

/// Starts its task as soon as it is created, as start-up screens do.
class EagerStarter : public Runner {
protected:
    // The component must already count as active and enabled during Awake, or StartCoroutine would
    // refuse the task and log an error.
    void Awake() override { StartCoroutine(Frames(1)); }
};

TEST_F(TaskTest, ATaskCanStartFromAwake) {
    auto* e = scene().CreateObject("Eager")->AddComponent<EagerStarter>();
    CoreFixture::Frames(1);
    // The wait begun before frame 1 ends in frame 1, after the first Update.
    EXPECT_EQ(e->steps, (Strings{"frame@1/u1"}));
    EXPECT_TRUE(log.Lines(LogLevel::Error).empty());
}

TEST_F(TaskTest, AnExceptionEndsTheTaskWithAnErrorLine) {
    Runner* r = MakeRunner();
    Coroutine c = r->StartCoroutine(r->Throws());
    CoreFixture::Frames(1);
    EXPECT_TRUE(c.IsDone());
    EXPECT_EQ(log.Lines(LogLevel::Error), (Strings{"A task ended with an exception: boom"}));
}

// Holds what the worker and the main thread leave behind, so that a test can compare the thread
// ids after completion.
class Fetcher : public Component {
public:
    std::thread::id workThread, continuationThread;
    int value = 0;
    std::string error;
    bool awaited = false;

    Task AwaitResult() {
        // The lambda runs on a worker while the task is suspended; its return value becomes the
        // value of the co_await once a frame resumes the task.
        value = co_await RunAsync([this] {
            workThread = std::this_thread::get_id();
            return 7;
        });
        // Set last, so a test that sees it true can also rely on the value and the worker's thread
        // id.
        awaited = true;
    }
};

class AsyncTest : public CoreFixture {
protected:
    /// Frames until the condition holds. The bound is wall-clock time and
    /// generous: a worker thread on a loaded machine (or under sanitizers) may
    /// start seconds late, and the bound only keeps a hang from stalling the suite.
    bool FramesUntil(const std::function<bool()>& done) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            runtime.RunFrame(0.02f);
            // The short sleep gives the worker time to run instead of spinning through frames; it
            // is skipped once the condition holds.
            if (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Evaluated again after the loop, so a timeout comes back as false and the caller's ASSERT
        // stops the test.
        return done();
    }
};

TEST_F(AsyncTest, WorkRunsOnAWorkerAndContinuationsOnTheMainThread) {
    Fetcher* f = scene().CreateObject("F")->AddComponent<Fetcher>();
    Handle<Fetcher> h = f;
    // Atomic because the worker sets it while the main thread polls it. It is set after the thread
    // id, so that write is visible once the flag is seen.
    std::atomic<bool> workDone{false};
    Async<int> op = RunAsync([f, &workDone] {
        f->workThread = std::this_thread::get_id();
        workDone = true;
        return 41;
    });
    op.Then([h](int v) {
        h->continuationThread = std::this_thread::get_id();
        h->value = v + 1;
    });
    while (!workDone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The work is finished but no frame has run. The pause gives a continuation that wrongly ran
    // on the worker time to show itself before the value is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(f->value, 0) << "continuations wait for the frame loop";
    ASSERT_TRUE(FramesUntil([&] { return op.IsDone(); }));
    EXPECT_EQ(f->value, 42);
    EXPECT_NE(f->workThread, std::this_thread::get_id());
    EXPECT_EQ(f->continuationThread, std::this_thread::get_id());
    EXPECT_EQ(op.Result(), 41);

    // A continuation added after completion still runs, on the main thread.
    int late = 0;
    // Even on a finished operation the continuation is not called inside Then but in the next
    // frame, so callers meet one order of events in both cases.
    op.Then([&](int v) { late = v; });
    EXPECT_EQ(late, 0);
    CoreFixture::Frames(1);
    EXPECT_EQ(late, 41);
}

TEST_F(AsyncTest, ATaskAwaitsAsynchronousWork) {
    Fetcher* f = scene().CreateObject("F")->AddComponent<Fetcher>();
    CoreFixture::Frames(1);
    f->StartCoroutine(f->AwaitResult());
    ASSERT_TRUE(FramesUntil([&] { return f->awaited; }));
    EXPECT_EQ(f->value, 7);
    EXPECT_NE(f->workThread, std::this_thread::get_id());
}

TEST_F(AsyncTest, FailureReachesCatchAndFinally) {
    // The return type is spelled out because a body that only throws would be deduced as void and
    // would not match Async<std::string>.
    Async<std::string> op = RunAsync([]() -> std::string { throw std::runtime_error("no network"); });
    std::string caught;
    bool thenRan = false, finallyRan = false;
    op.Then([&](const std::string&) { thenRan = true; }).Catch([&](const std::string& e) { caught = e; }).Finally([&] {
        finallyRan = true;
    });
    ASSERT_TRUE(FramesUntil([&] { return op.IsDone(); }));
    EXPECT_TRUE(op.Failed());
    EXPECT_EQ(caught, "no network");
    EXPECT_FALSE(thenRan);
    EXPECT_TRUE(finallyRan);
    // The failure is logged as well, even though Catch has received it.
    EXPECT_TRUE(log.Contains(LogLevel::Error, "no network"));
}

TEST_F(AsyncTest, CompletedFromAnyThreadOnlyOnce) {
    // Created by hand, without RunAsync, so the test decides which thread completes it.
    Async<void> op;
    int runs = 0;
    op.Then([&] { ++runs; });
    // The operation is captured by value. The copy shares its state with the original, which is
    // why the checks below see what the thread set.
    std::thread t([op] {
        op.SetResult();
        op.SetFailed("late");
    });
    t.join();
    // The thread has been joined, yet the operation is not done: a result set elsewhere takes
    // effect when a frame delivers it.
    EXPECT_FALSE(op.IsDone());
    CoreFixture::Frames(1);
    EXPECT_TRUE(op.IsDone());
    EXPECT_FALSE(op.Failed());
    // The result came first, so the later SetFailed changes neither the outcome nor the number of
    // continuation calls.
    EXPECT_EQ(runs, 1);
}

} // namespace
