#pragma once
#include <string>
#include <vector>

#include "frame/CopyText.h"
#include "frame/ModelTable.h"

namespace test {

// Appends a model with its submodels to the table: submodel names "<code> <submodel>",
// year "2024", generation 7, vehicle key "<code>_<submodel>_key", no pictures.
inline void AddTestModel(RECORD_ARRAY& table, const char* code, const char* name, std::vector<const char*> submodels) {
    ModelRecord model{};
    CopyText(model.code, code);
    CopyText(model.name, name);
    model.submodels = new RECORD_ARRAY;
    model.submodels->Init(sizeof(SubmodelRecord), 4);
    for (const char* sub : submodels) {
        SubmodelRecord record{};
        CopyText(record.code, sub);
        CopyText(record.name, std::string(code) + " " + sub);
        CopyText(record.year, "2024");
        record.generation = 7;
        CopyText(record.description, std::string(code) + "_" + sub + "_key");
        model.submodels->Append(&record);
    }
    table.Append(&model);
}

}  // namespace test
