// Responsiveness of the vehicle selection with a long model list: norvale-server serves
// N models (default 500) with names longer than the record fields, two submodels each
// with a picture; measured on the headless window host with the real skin and font:
//  (a) the model-list worker loading the whole list with its pictures (once);
//  (b) filling the selection screen's model list from the table;
//  (c) one page down in the model list and the repaint of the window.
//
// build/bin/selection_screen_bench [models] [runs]
#include <json/json.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "frame/ModelTable.h"
#include "frame/StartupSettings.h"
#include "selection/DLG_CAR_SELECT.h"
#include "selection/ModelListWorker.h"
#include "selection/SelectionFlags.h"
#include "tests/frame/FrameHarness.h"
#include "tests/service/ServerFixture.h"

namespace {

struct NoStop : ModelListTask {
    bool StopRequested() const override { return false; }
    void SetResult(std::int32_t) override {}
};

double Milliseconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Print(const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::printf("%-44s median %9.3f ms  (min %.3f, max %.3f; %zu runs)\n", what, v[v.size() / 2], v.front(), v.back(),
                v.size());
}

// N models, each name about 200 bytes (cut to 127 by the table), two submodels each.
std::string LongModelList(int count) {
    Json::Value root;
    std::string longName;
    for (int i = 0; i < 20; ++i) longName += "상용차 ";
    for (int m = 0; m < count; ++m) {
        Json::Value model;
        char code[16];
        std::snprintf(code, sizeof code, "M%03d", m);
        model["model"] = code;
        model["name"] = longName + std::to_string(m);
        for (const char* sub : {"STD_H", "STD_M"}) {
            Json::Value s;
            s["submodel"] = sub;
            s["name"] = longName + sub;
            s["year"] = "2024";
            s["generation"] = 1;
            s["description"] = std::string(code) + "_" + sub;
            s["image"] = "images/TB_M_brava_12V.png";
            model["submodels"].append(s);
        }
        root["models"].append(model);
    }
    return Json::writeString(Json::StreamWriterBuilder(), root);
}

}  // namespace

int main(int argc, char** argv) {
    const int models = argc > 1 ? std::atoi(argv[1]) : 500;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 50;
    test::TempDir home("norvale-bench");
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    test::WriteFile(home / "none.json", "{ \"volumes\": [] }");
    setenv("NORVALE_VOLUMES", (home / "none.json").c_str(), 1);

    test::TestServer server;
    if (server.http().empty()) {
        std::fprintf(stderr, "norvale-server did not start\n");
        return 1;
    }
    test::WriteFile(server.data() + "/models.json", LongModelList(models));
    AppContext* context = GetAppContext();
    g_useSsl = 0;
    context->m_serverUrl = server.http();
    context->m_uuid = "bench";

    NoStop task;
    const double load = Milliseconds([&] { RunModelListWorker(task); });
    std::printf("models in the table: %d (names cut to %zu bytes)\n", context->m_models.Count(),
                std::string(context->m_models.Get<ModelRecord>(0)->name).size());
    std::printf("%-44s %9.3f ms (once)\n", "worker: session, list and pictures", load);

    test::FrameHarness h([] { ShowCarSelectScreen(false); });
    DLG_CAR_SELECT* screen = GetCarSelectScreen();
    std::vector<double> fill, page;
    for (int i = 0; i < runs; ++i) fill.push_back(Milliseconds([&] { screen->FillModelList(); }));
    screen->m_modelList.SelectRow(0);
    for (int i = 0; i < runs; ++i) {
        if (screen->m_modelList.GetFocusedRow() + 10 >= screen->m_modelList.RowCount()) screen->m_modelList.SelectRow(0);
        page.push_back(Milliseconds([&] {
            screen->m_modelList.PageDown(true);
            h.window->FramePaint();
        }));
    }
    std::printf("rows in the model list: %d\n", screen->m_modelList.RowCount());
    Print("fill the model list", fill);
    Print("page down + paint of the window", page);
    ClearModelTable(context->m_models);
    return 0;
}
