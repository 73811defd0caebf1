#include "selection/ModelListWorker.h"

#include <chrono>
#include <thread>

#include "frame/AppContext.h"
#include "frame/BackgroundTask.h"
#include "frame/ModelTable.h"
#include "frame/ProcessFlags.h"
#include "service/ServerAnswers.h"
#include "service/ServerApi.h"
#include "selection/ModelTableFill.h"

void ModelListTask::Wait(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void RunModelListWorker(ModelListTask& task) {
    AppContext* context = GetAppContext();
    for (int attempt = 0; attempt < kModelListAttempts; ++attempt) {
        // Every attempt opens a session of its own and keeps its token, even an empty one.
        context->m_accessToken = ParseSessionToken(NAVI_SVAPI_SESSION_OPEN(context->m_uuid));
        const std::vector<ModelAnswer> models = ParseModelList(NAVI_SVAPI_MODEL_LIST(context->m_accessToken));
        ClearModelTable(context->m_models);
        FillModelTable(context->m_models, models, [&task] { return task.StopRequested(); });
        if (context->m_models.Count() > 0) return;
        task.SetResult(kModelListFailed);
        if (task.StopRequested()) return;
        task.Wait(kModelListRetryWaitMs);
    }
}

namespace {

class BackgroundModelListTask : public ModelListTask {
public:
    explicit BackgroundModelListTask(BackgroundTask* task) : task_(task) {}
    bool StopRequested() const override { return task_->StopRequested() || g_isQuitting; }
    void SetResult(std::int32_t result) override { task_->SetResult(result); }

private:
    BackgroundTask* task_;
};

}  // namespace

void ModelListWorker(BackgroundTask* task) {
    BackgroundModelListTask control(task);
    RunModelListWorker(control);
}
