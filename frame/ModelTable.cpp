/*
 * Frees and searches the vehicle model table, in which each model record owns its submodel array
 * and each submodel owns its picture.
 */
#include "frame/ModelTable.h"

#include <cstring>

#include "frame/AppContext.h"
#include "uikit/XBMP.h"

void ClearModelTable(RECORD_ARRAY& models) {
    for (int m = 0; m < models.Count(); ++m) {
        RECORD_ARRAY* submodels = models.Get<ModelRecord>(m)->submodels;
        // A model without a submodel array is skipped in both passes.
        if (!submodels) continue;
        for (int s = 0; s < submodels->Count(); ++s) {
            auto* submodel = submodels->Get<SubmodelRecord>(s);
            delete submodel->picture;
            submodel->picture = nullptr;
        }
    }
    // The arrays are freed only after every picture in every array has been freed.
    for (int m = 0; m < models.Count(); ++m) {
        auto* model = models.Get<ModelRecord>(m);
        delete model->submodels;
        model->submodels = nullptr;
    }
    // Reset comes last, after each record's submodel pointer has been set to null.
    models.Reset();
}

XBMP* FindSubmodelValue(const char* modelCode, const char* submodelCode) {
    // A null code on either side finds nothing.
    if (!modelCode || !submodelCode) return nullptr;
    const RECORD_ARRAY& models = GetAppContext()->m_models;
    for (int m = 0; m < models.Count(); ++m) {
        const auto* model = models.Get<ModelRecord>(m);
        // A model whose code matches but has no submodels does not end the search; a later model
        // with the same code is still tried.
        if (std::strcmp(model->code, modelCode) != 0 || !model->submodels) continue;
        for (int s = 0; s < model->submodels->Count(); ++s) {
            const auto* submodel = model->submodels->Get<SubmodelRecord>(s);
            if (std::strcmp(submodel->code, submodelCode) == 0) return submodel->picture;
        }
    }
    return nullptr;
}
