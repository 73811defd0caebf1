#pragma once

// Invariants said in code. They hold in every build: the tests run the product's own
// (optimised) build, where the standard assert is compiled out, and a broken invariant
// must stop the test that broke it rather than let it go on with a wrong state.

// Ends the program with `what` and `function` on standard error when `condition` is false.
void Require(bool condition, const char* what, const char* function);

// The threads a function may run on.
enum class ThreadRole {
    Ui,   // the UI thread, which owns the screens and their state
    Job,  // a job's own thread, which never touches a screen
};

// Ends the program with a message when the calling thread is not of `role`. A job thread
// is told apart from the UI thread only while a window host exists; without one (tests
// without a loop) both checks pass.
void AssertThread(ThreadRole role, const char* function);
