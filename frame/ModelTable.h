#pragma once
#include <cstdint>

class RECORD_ARRAY;
class XBMP;

// One submodel of a vehicle model, as the server's model list names it.
struct SubmodelRecord {
    char code[128];
    char name[128];
    char year[32];
    std::int32_t generation;
    char description[512];  // the vehicle key: the model folder name in the download folder
    char imageUrl[512];
    XBMP* picture;  // owned by the record, may be null
};

// One vehicle model. Records are copied by value into the table, so the submodel
// array is held by pointer and owned by the record.
struct ModelRecord {
    char code[128];
    char name[128];
    RECORD_ARRAY* submodels;  // SubmodelRecord entries
};

// Empties the model table: first every submodel's picture is destroyed and freed, then
// every submodel array, then the model array itself.
void ClearModelTable(RECORD_ARRAY& models);

// The vehicle picture of the first submodel, in table order, whose model code and
// submodel code equal the texts (exact byte comparison); null when none matches or
// the match has no picture.
XBMP* FindSubmodelValue(const char* modelCode, const char* submodelCode);
