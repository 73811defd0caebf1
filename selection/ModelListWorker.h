#pragma once
#include <cstdint>
#include <memory>
#include <string>

class BackgroundTask;
class RECORD_ARRAY;

// The model-list worker: opens the server session, loads the model list with the
// vehicle pictures into a table of its own, and tries three times, one second apart,
// before it gives up. The token of each attempt and the loaded table reach the global
// context on the UI thread (PostToUi), never from the worker.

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
    // The pause between two attempts; ends early on a stop.
    virtual void Wait(int milliseconds);
    // Hands an attempt's session token to the UI thread, where it becomes m_accessToken.
    virtual void DeliverToken(const std::string& token);
    // Hands the filled table to the UI thread, where it becomes the model table.
    virtual void DeliverModels(std::shared_ptr<RECORD_ARRAY> table);
};

// The attempts.
void RunModelListWorker(ModelListTask& task);

// The task function for a BackgroundTask: the attempts, stopped early by the task's stop
// request or when the program closes.
void ModelListWorker(BackgroundTask* task);
