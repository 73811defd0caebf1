#pragma once
#include <functional>

// Runs `work` on the calling thread with a stop condition that holds once `ms` have
// passed (or the program closes), so every transfer it makes ends within a tenth of a
// second after that; returns when `work` does.
void RunWithDeadline(int ms, const std::function<void()>& work);
