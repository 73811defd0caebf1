#pragma once
#include <cstdint>

class BackgroundTask;

// The model-list worker: opens the server session, loads the model list with the
// vehicle pictures into the global context's model table, and tries three times, one
// second apart, before it gives up with an empty table.

// The result the worker leaves after an attempt that brought no model.
inline constexpr std::int32_t kModelListFailed = 9999;
inline constexpr int kModelListAttempts = 3;
inline constexpr int kModelListRetryWaitMs = 1000;

// What the worker needs of the task that runs it.
class ModelListTask {
public:
    virtual ~ModelListTask() = default;
    virtual bool StopRequested() const = 0;
    virtual void SetResult(std::int32_t result) = 0;
    // The pause between two attempts.
    virtual void Wait(int milliseconds);
};

// The attempts; writes m_accessToken and m_models of the global context.
void RunModelListWorker(ModelListTask& task);

// The task function for a BackgroundTask: the attempts, stopped early by the task's stop
// request or when the program closes.
void ModelListWorker(BackgroundTask* task);
