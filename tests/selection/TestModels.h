#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/AppContext.h"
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

// The context holds the Altair (RW) test model with its submodel STD_X, as AddTestModel
// describes them.
inline void ExpectAltairStdXChosen(const AppContext& c) {
    EXPECT_STREQ(c.m_modelCode, "RW");
    EXPECT_STREQ(c.m_modelName, "알타이르");
    EXPECT_STREQ(c.m_submodelCode, "STD_X");
    EXPECT_STREQ(c.m_submodelName, "RW STD_X");
    EXPECT_EQ(c.m_fileName, "RW_STD_X_key");
}

}  // namespace test
