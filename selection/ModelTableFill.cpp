#include "selection/ModelTableFill.h"

#include <memory>
#include <string_view>

#include "frame/CopyText.h"
#include "frame/Log.h"
#include "frame/ModelTable.h"
#include "service/HttpRequest.h"
#include "uikit/RECORD_ARRAY.h"
#include "uikit/XBMP.h"

namespace {

// Copies a server text into a record field; a text too long for it is cut and noted.
template <std::size_t N>
void CopyField(char (&field)[N], const std::string& text, const char* member) {
    CopyText(field, text);
    if (text.size() > N - 1) {
        LOG_BOTH("model list: \"%s\" cut to %llu bytes: %s", member,
                 static_cast<unsigned long long>(std::string_view(field).size()), field);  // not %zu: mingw's format check
    }
}

SubmodelRecord MakeSubmodelRecord(const SubmodelAnswer& answer) {
    SubmodelRecord record{};
    CopyField(record.code, answer.code, "submodel");
    CopyField(record.name, answer.name, "name");
    CopyField(record.year, answer.year, "year");
    record.generation = answer.generation;
    CopyField(record.description, answer.description, "description");
    CopyField(record.imageUrl, answer.imageUrl, "image_url");
    // The picture comes from the URL as the record holds it.
    record.picture = LoadVehiclePicture(record.imageUrl);
    return record;
}

}  // namespace

XBMP* LoadVehiclePicture(const std::string& url) {
    std::size_t count = 0;
    std::unique_ptr<unsigned char[]> buffer = DownloadToMemory(url, count);
    if (!buffer) return nullptr;
    auto picture = std::make_unique<XBMP>();
    if (!picture->LoadFromMemory(buffer.get(), count, XBMP_MEMORY_PNG)) return nullptr;
    return picture.release();
}

void FillModelTable(RECORD_ARRAY& table, const std::vector<ModelAnswer>& models,
                    const std::function<bool()>& stopRequested) {
    for (const ModelAnswer& model : models) {
        ModelRecord record{};
        CopyField(record.code, model.code, "model");
        CopyField(record.name, model.name, "name");
        auto submodels = std::make_unique<RECORD_ARRAY>();
        if (!submodels->Init(sizeof(SubmodelRecord), model.submodels.empty() ? 1 : model.submodels.size())) continue;
        record.submodels = submodels.get();
        if (!table.Append(&record)) continue;
        // From here on the table's record owns the submodels and their pictures.
        RECORD_ARRAY* owned = submodels.release();
        for (const SubmodelAnswer& answer : model.submodels) {
            SubmodelRecord submodel = MakeSubmodelRecord(answer);
            if (!owned->Append(&submodel)) delete submodel.picture;
            if (stopRequested()) break;
        }
    }
}
