#pragma once
#include <string>

struct AppContext;
struct ModelRecord;
struct SubmodelRecord;

// The rules by which the vehicle selection screen fills and preselects its two lists,
// and the choice it stores. They read the model table and the card's codes from the
// context and the flags of SelectionFlags.h.

// The model list's item text: "%s (%s)" with name and code.
std::string ModelItemText(const ModelRecord& model);

struct ModelPreselection {
    int index = -1;            // the model to select, -1 for none
    bool cardMatched = false;  // the selection came from the card's data
};

// With g_autoSelectPending the card's model code is the reference, else with
// g_keepSelection the chosen model's code; the first model with that code is selected.
// A match counts as a card match, except when it only keeps the choice and the card
// named no vehicle (m_sdSwVersion empty).
ModelPreselection PreselectModel(const AppContext& context);

// The submodel to select after the model's submodels were listed: with either flag the
// first one with the card's submodel code, otherwise (or when none has it) the first;
// -1 when the model has none.
int PreselectSubmodel(const AppContext& context, const ModelRecord& model);

// True when a model of the table has the card's model code (m_sdModelCode).
bool CardModelListed(const AppContext& context);

// The model and submodel of the choice stored in the context (-1 when not listed).
struct ListedChoice {
    int model = -1;
    int submodel = -1;
};
ListedChoice FindStoredChoice(const AppContext& context);

// Stores the chosen vehicle in the context, stamped with the time of the choice.
void WriteVehicleChoice(AppContext& context, const ModelRecord& model, const SubmodelRecord& submodel);

// The shared image slot of the fallback picture whose marker ("(RW)", "(TF)", ...) the
// model's item text contains; -1 when it has none.
int FallbackPictureSlot(const std::string& itemText);
