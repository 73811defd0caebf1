#pragma once

struct AppContext;
struct ModelRecord;
struct SubmodelRecord;

// Stores a chosen vehicle in the global context: model code and name, submodel code,
// name, year and generation, and the submodel's description as the model folder name.
// The vehicle selection screen stamps the choice's time itself.
void StoreChosenVehicle(AppContext& context, const ModelRecord& model, const SubmodelRecord& submodel);

struct Recognition {
    bool model = false;     // a model of the table has the card's model code
    bool submodel = false;  // and one of its submodels the card's submodel code (stored)
};

// Looks for the card's model code (m_sdModelCode) in the model table and, in the first
// model that has it, for the card's submodel code; a full match is stored as the chosen
// vehicle. Empty codes recognise nothing.
Recognition RecognizeCardVehicle(AppContext& context);
