/*
 * Tests how the vehicle is picked from the fixture's model table: `PreselectModel` and
 * `PreselectSubmodel` follow the card or the kept choice, `FindStoredChoice` locates the stored
 * codes, and `WriteVehicleChoice` fills the context. They also check the picture slot fallback,
 * the model item text and `CardModelListed`. Every fixture test shares the process-wide context
 * and the global selection flags, so `SetUp` resets them and `TearDown` empties the table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "frame/AppContext.h"
#include "frame/CopyText.h"
#include "frame/ModelTable.h"
#include "selection/SelectionFlags.h"
#include "selection/VehiclePreselection.h"
#include "tests/selection/TestModels.h"

namespace {

// A model table of three models (the second twice, to show that the first wins) and
// the card and choice fields of the context, reset for every test.
class PreselectionTest : public ::testing::Test {
protected:
    // The table ends up as index 0 TF, 1 RW, 2 the RW copy and 3 EMPTY; the expected indices below
    // rely on this order.
    void SetUp() override {
        AddModel("TF", "드라본", {"STD_H", "STD_M"});
        AddModel("RW", "알타이르", {"STD_H", "STD_M", "STD_X"});
        AddModel("RW", "copy", {"STD_M"});
        AddModel("EMPTY", "no submodels", {});
        // Both flags are globals that outlive a test, so each test starts with auto-selection and
        // keeping turned off.
        g_autoSelectPending = g_keepSelection = 0;
        Card("", "", "");
        Chosen("", "");
    }
    void TearDown() override { ClearModelTable(c_.m_models); }

    void AddModel(const char* code, const char* name, std::vector<const char*> submodels) {
        test::AddTestModel(c_.m_models, code, name, std::move(submodels));
    }
    void Card(const char* line, const char* model, const char* submodel) {
        CopyText(c_.m_sdSwVersion, line);
        CopyText(c_.m_sdModelCode, model);
        CopyText(c_.m_sdSubmodelCode, submodel);
    }
    void Chosen(const char* model, const char* submodel) {
        CopyText(c_.m_modelCode, model);
        CopyText(c_.m_submodelCode, submodel);
    }
    const ModelRecord& Model(int i) const { return *c_.m_models.Get<ModelRecord>(i); }

    // This is the process-wide context, not a copy: `SetUp` appends to the same table every time,
    // which is why `TearDown` must clear it.
    AppContext& c_ = *GetAppContext();
};

}  // namespace

// Example: with the pending flag on and card RW/STD_X, the model is 1, the card matched, and the
// submodel is 2, because STD_X is RW's third entry. With only the keep flag on, the kept TF wins
// (index 0) while `cardMatched` still reports that the card's RW is listed. Even when no model is
// found, the card's submodel STD_M is looked up in model 0 and gives 1. No match at all gives
// submodel 0.
TEST_F(PreselectionTest, ModelAndSubmodelFollowTheCardOrTheKeptChoice) {
    struct Case {
        const char* name;
        int autoPending, keep;
        const char* cardLine;
        const char* cardModel;
        const char* cardSubmodel;
        const char* chosenModel;
        int model;
        bool cardMatched;
        int submodel;  // in the preselected model (or in model 0 when none)
    } cases[] = {
        {"no flag: nothing", 0, 0, "RW.1.0.0.0.STD_X", "RW", "STD_X", "TF", -1, false, 0},
        {"card model and submodel", 1, 0, "RW.1.0.0.0.STD_X", "RW", "STD_X", "", 1, true, 2},
        {"card model, unknown submodel", 1, 0, "RW.1.0.0.0.PRO", "RW", "PRO", "", 1, true, 0},
        {"unknown card model", 1, 0, "HX.1.0.0.0.STD_M", "HX", "STD_M", "TF", -1, false, 1},
        {"card beats the kept choice", 1, 1, "RW.1.0.0.0.STD_M", "RW", "STD_M", "TF", 1, true, 1},
        {"kept choice with a card", 0, 1, "RW.1.0.0.0.STD_M", "RW", "STD_M", "TF", 0, true, 1},
        {"kept choice without a card", 0, 1, "", "", "", "RW", 1, false, 0},
        {"kept choice not listed", 0, 1, "TF.1.0.0.0.STD_M", "TF", "STD_M", "ZZ", -1, false, 1},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        g_autoSelectPending = t.autoPending;
        g_keepSelection = t.keep;
        Card(t.cardLine, t.cardModel, t.cardSubmodel);
        Chosen(t.chosenModel, "");
        ModelPreselection found = PreselectModel(c_);
        EXPECT_EQ(found.index, t.model);
        EXPECT_EQ(found.cardMatched, t.cardMatched);
        // A failed preselection returns -1, so model 0 stands in to avoid `Get(-1)`.
        EXPECT_EQ(PreselectSubmodel(c_, Model(found.index < 0 ? 0 : found.index)), t.submodel);
    }
}

// A model with an empty submodel list gives -1, not the usual default of 0.
TEST_F(PreselectionTest, AModelWithoutSubmodelsHasNoSubmodelToSelect) {
    g_autoSelectPending = 1;
    Card("EMPTY.1.0.0.0.X", "EMPTY", "X");
    EXPECT_EQ(PreselectModel(c_).index, 3);
    EXPECT_EQ(PreselectSubmodel(c_, Model(3)), -1);
}

// RW resolves to index 1, the first entry, not the copy at 2. An unknown submodel or an unknown
// model each yields -1 in its own field.
TEST_F(PreselectionTest, TheStoredChoiceIsFoundAgain) {
    Chosen("RW", "STD_X");
    ListedChoice choice = FindStoredChoice(c_);
    EXPECT_EQ(choice.model, 1);
    EXPECT_EQ(choice.submodel, 2);
    Chosen("RW", "GONE");
    EXPECT_EQ(FindStoredChoice(c_).submodel, -1);
    Chosen("GONE", "STD_M");
    EXPECT_EQ(FindStoredChoice(c_).model, -1);
}

TEST_F(PreselectionTest, TheChoiceIsWrittenIntoTheContext) {
    // Cleared first, so the pattern check below can only pass on a stamp that `WriteVehicleChoice`
    // wrote.
    c_.m_updateStartTime.clear();
    const ModelRecord& model = Model(1);
    WriteVehicleChoice(c_, model, *model.submodels->Get<SubmodelRecord>(2));
    test::ExpectAltairStdXChosen(c_);
    // "YYYY-MM-DD HH:MM:SS" style stamp without milliseconds.
    EXPECT_TRUE(std::regex_match(c_.m_updateStartTime, std::regex(R"(\d{4}\D\d{2}\D\d{2}\D\d{2}\D\d{2}\D\d{2})")))
        << c_.m_updateStartTime;
}

// "(TB) and (RW)" gives RW's 18 although TB comes first in the text. The lowercase "(tf)" and the
// bare "HX" find no marker and give -1.
TEST(VehiclePicture, FallbackFollowsTheFirstMarkerInTableOrder) {
    struct Case {
        const char* text;
        int slot;
    } cases[] = {{"알타이르 (RW)", 18}, {"드라본 (TF)", 21}, {"코르보 (TD)", 20},   {"브라바 (TB)", 19},
                 {"엘미라 (MLRB)", 23}, {"엘미라 (MLTN)", 22}, {"(TB) and (RW)", 18}, {"HX", -1}, {"(tf)", -1}};
    for (const Case& c : cases) EXPECT_EQ(FallbackPictureSlot(c.text), c.slot) << c.text;
}

TEST(VehiclePicture, ModelItemTextNamesNameAndCode) {
    ModelRecord model{};
    CopyText(model.code, "MLRB");
    CopyText(model.name, "엘미라 일렉트릭");
    EXPECT_EQ(ModelItemText(model), "엘미라 일렉트릭 (MLRB)");
}

// The card line is irrelevant here; only the card's model code is looked up, and an empty code is
// not listed.
TEST_F(PreselectionTest, OnlyAListedCardModelCounts) {
    for (const auto& [code, listed] : std::vector<std::pair<const char*, bool>>{{"RW", true}, {"HX", false}, {"", false}}) {
        Card("x", code, "STD_M");
        EXPECT_EQ(CardModelListed(c_), listed) << code;
    }
}
