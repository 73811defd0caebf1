#include "selection/ModelListWorker.h"

#include "frame/AppContext.h"
#include "frame/BackgroundTask.h"
#include "frame/ModelTable.h"
#include "frame/StopCondition.h"
#include "frame/UiThread.h"
#include "selection/ModelTableFill.h"
#include "service/ServerAnswers.h"
#include "service/ReportOutbox.h"
#include "service/ServerApi.h"
#include "uikit/RECORD_ARRAY.h"

namespace {

// A table the worker fills; whatever it still holds when it goes is cleared with it.
std::shared_ptr<RECORD_ARRAY> NewModelTable() {
    std::shared_ptr<RECORD_ARRAY> table(new RECORD_ARRAY(), [](RECORD_ARRAY* t) {
        ClearModelTable(*t);
        delete t;
    });
    table->Init(sizeof(ModelRecord), kListGrowth);
    return table;
}

}  // namespace

void ModelListTask::Wait(int milliseconds) { StopCondition::Current().Wait(milliseconds); }

void ModelListTask::DeliverToken(const std::string& token) {
    PostToUi([token] { GetAppContext()->m_accessToken = token; });
}

void ModelListTask::DeliverModels(std::shared_ptr<RECORD_ARRAY> table) {
    PostToUi([table] {
        RECORD_ARRAY& models = GetAppContext()->m_models;
        ClearModelTable(models);
        models.Swap(*table);  // the table now holds the emptied old records
    });
}

void RunModelListWorker(ModelListTask& task) {
    // Read once: the context's identity fields are set at start-up, before any worker.
    const std::string uuid = GetAppContext()->m_uuid;
    std::shared_ptr<RECORD_ARRAY> table = NewModelTable();
    for (int attempt = 0; attempt < kModelListAttempts; ++attempt) {
        // Every attempt opens a session of its own and keeps its token, even an empty one
        // (the list call may have replaced it with a renewed session's).
        std::string token = ParseSessionToken(NAVI_SVAPI_SESSION_OPEN(uuid));
        const std::vector<ModelAnswer> models = ParseModelList(NAVI_SVAPI_MODEL_LIST(token));
        task.DeliverToken(token);
        ClearModelTable(*table);
        FillModelTable(*table, models, [&task] { return task.StopRequested(); });
        if (table->Count() > 0) {
            task.DeliverModels(std::move(table));
            // Reports earlier runs could not deliver go out in this session.
            const std::string used = token;
            SendUnsentReports(token);
            if (token != used) task.DeliverToken(token);
            return;
        }
        task.SetResult(kModelListFailed);
        if (task.StopRequested()) return;
        task.Wait(kModelListRetryWaitMs);
    }
}

namespace {

class BackgroundModelListTask : public ModelListTask {
public:
    explicit BackgroundModelListTask(BackgroundTask* task) : task_(task) {}
    bool StopRequested() const override { return task_->StopRequested(); }
    void SetResult(std::int32_t result) override { task_->SetResult(result); }

private:
    BackgroundTask* task_;
};

}  // namespace

void ModelListWorker(BackgroundTask* task) {
    BackgroundModelListTask control(task);
    RunModelListWorker(control);
}
