/*
 * Matches the vehicle codes read from the card against the model table in the context.
 * RecognizeCardVehicle reports how far the match went. Only on a match of both model and submodel
 * does it call StoreChosenVehicle, which copies the chosen vehicle into the context.
 */
#include "selection/VehicleRecognition.h"

#include <cstring>

#include "frame/AppContext.h"
#include "frame/CopyText.h"
#include "frame/Log.h"
#include "frame/ModelTable.h"

void StoreChosenVehicle(AppContext& context, const ModelRecord& model, const SubmodelRecord& submodel) {
    CopyText(context.m_modelCode, model.code);
    CopyText(context.m_modelName, model.name);
    CopyText(context.m_submodelCode, submodel.code);
    CopyText(context.m_submodelName, submodel.name);
    // Takes the first Utf8CutLength(description, 127) bytes of the description as the file name.
    context.m_fileName.assign(submodel.description, Utf8CutLength(submodel.description, 127));
}

Recognition RecognizeCardVehicle(AppContext& context) {
    Recognition found;
    // An empty card model code returns both flags false without scanning the table.
    if (context.m_sdModelCode[0] == '\0') return found;
    const RECORD_ARRAY& models = context.m_models;
    for (int m = 0; m < models.Count(); ++m) {
        const auto* model = models.Get<ModelRecord>(m);
        if (std::strcmp(model->code, context.m_sdModelCode) != 0) continue;
        // The first model with the card's code ends the search, submodel or not.
        found.model = true;
        LOG_BOTH("SD 카드에 있는 차량정보가 리스트에 존재함. %s 자동 선택!", context.m_sdModelCode);
        // With no submodel table, or an empty card submodel code, the result is model true and
        // submodel false, and nothing is stored.
        if (!model->submodels || context.m_sdSubmodelCode[0] == '\0') return found;
        for (int s = 0; s < model->submodels->Count(); ++s) {
            const auto* submodel = model->submodels->Get<SubmodelRecord>(s);
            if (std::strcmp(submodel->code, context.m_sdSubmodelCode) != 0) continue;
            found.submodel = true;
            LOG_BOTH("SD 카드에 있는 모델정보가 리스트에 존재함. %s 자동 선택!", context.m_sdSubmodelCode);
            StoreChosenVehicle(context, *model, *submodel);
            return found;
        }
        // No submodel matched, so the search ends with model only; a later model with the same
        // code is never tried.
        return found;
    }
    return found;
}
