/*
 * Finds models and submodels in the context's model table by exact code match (strcmp), taking the
 * first match or -1, to decide the selection screen's preselection and store the chosen vehicle.
 * g_autoSelectPending takes precedence over g_keepSelection in choosing which code is the
 * reference.
 */
#include "selection/VehiclePreselection.h"

#include <cstring>

#include "frame/AppContext.h"
#include "frame/ModelTable.h"
#include "frame/VehicleTypePicture.h"
#include "selection/SelectionFlags.h"
#include "selection/VehicleRecognition.h"
#include "service/TextHelpers.h"

namespace {

const ModelRecord* ModelAt(const AppContext& context, int index) { return context.m_models.Get<ModelRecord>(index); }

int FindSubmodel(const ModelRecord& model, const char* code) {
    // A model whose submodel table was never set has nothing to match.
    if (!model.submodels) return -1;
    for (int s = 0; s < model.submodels->Count(); ++s)
        if (std::strcmp(model.submodels->Get<SubmodelRecord>(s)->code, code) == 0) return s;
    return -1;
}

int FindModel(const AppContext& context, const char* code) {
    for (int m = 0; m < context.m_models.Count(); ++m)
        if (std::strcmp(ModelAt(context, m)->code, code) == 0) return m;
    return -1;
}

}  // namespace

std::string ModelItemText(const ModelRecord& model) { return std::string(model.name) + " (" + model.code + ")"; }

ModelPreselection PreselectModel(const AppContext& context) {
    ModelPreselection result;
    const char* reference = g_autoSelectPending == 1 ? context.m_sdModelCode
                            : g_keepSelection == 1   ? context.m_modelCode
                                                     : nullptr;
    if (!reference) return result;
    result.index = FindModel(context, reference);
    // When only the choice is kept and the card has no software version (m_sdSwVersion empty), the
    // model is still selected but not counted as a card match.
    result.cardMatched = result.index >= 0 && !(g_keepSelection && context.m_sdSwVersion[0] == '\0');
    return result;
}

int PreselectSubmodel(const AppContext& context, const ModelRecord& model) {
    if (!model.submodels || model.submodels->Count() == 0) return -1;
    // With neither flag set no code is compared and the first submodel is taken.
    if (!g_autoSelectPending && !g_keepSelection) return 0;
    // Even when only g_keepSelection is set, the card's submodel code, not the stored
    // m_submodelCode, is searched for.
    const int found = FindSubmodel(model, context.m_sdSubmodelCode);
    return found >= 0 ? found : 0;
}

bool CardModelListed(const AppContext& context) {
    // An empty card code never counts as listed, even if some table entry has an empty code.
    return context.m_sdModelCode[0] != '\0' && FindModel(context, context.m_sdModelCode) >= 0;
}

ListedChoice FindStoredChoice(const AppContext& context) {
    ListedChoice choice;
    choice.model = FindModel(context, context.m_modelCode);
    // The submodel is looked up only within the found model; it stays -1 when the model is not
    // listed.
    if (choice.model >= 0) choice.submodel = FindSubmodel(*ModelAt(context, choice.model), context.m_submodelCode);
    return choice;
}

void WriteVehicleChoice(AppContext& context, const ModelRecord& model, const SubmodelRecord& submodel) {
    StoreChosenVehicle(context, model, submodel);
    context.m_updateStartTime = GetTimeString(false);
}

int FallbackPictureSlot(const std::string& itemText) { return VehicleTypePictureSlot(itemText, true); }
