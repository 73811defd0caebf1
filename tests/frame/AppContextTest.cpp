/*
 * Tests the shared application context and the tables built around it. The accessor hands back one
 * record whose version is the build number and whose drive and model tables start empty with room
 * for 30 entries each. The theme tests check the layout rectangles and sampled entries of g_theme.
 * The model tests fill m_models through a fixture and check FindSubmodelValue, which walks models
 * in table order and returns the picture of the first matching submodel. The fixture resets the
 * model table before and after each test and deletes the submodel arrays it allocated.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "frame/AppContext.h"
#include "frame/ModelTable.h"
#include "frame/Theme.h"

TEST(AppContext, VersionIsTheBuildNumber) { EXPECT_EQ(GetAppContext()->m_version, NORVALE_BUILD_NUMBER); }

// The pointer must be equal across calls, and the main window pointer is still null because no
// test here creates one.
TEST(AppContext, AccessorAlwaysGivesTheSameRecord) {
    AppContext* a = GetAppContext();
    EXPECT_EQ(a, GetAppContext());
    EXPECT_EQ(a->m_pMainWnd, nullptr);
    EXPECT_EQ(a->m_drives.Count(), 0);
    EXPECT_EQ(a->m_drives.Capacity(), 30u);
    EXPECT_EQ(a->m_models.Capacity(), 30u);
}

TEST(Theme, LayoutRectangles) {
    // GetAppContext is called before any global is read, as in the next test; its result is not
    // used.
    GetAppContext();
    auto same = [](const LayoutRect& r, LayoutRect e) {
        return r.left == e.left && r.top == e.top && r.right == e.right && r.bottom == e.bottom;
    };
    EXPECT_TRUE(same(g_layout.content, {12, 56, 888, 538}));
    EXPECT_TRUE(same(g_layout.contentToEdge, {12, 56, 888, 593}));
    EXPECT_TRUE(same(g_layout.band, {60, 59, 840, 268}));
}

TEST(Theme, EntriesAtTheEdgesOfEveryRun) {
    GetAppContext();
    struct Entry {
        int index;
        std::uint32_t value;
    };
    const Entry entries[] = {
        {0, 0},           {1, 0xFFF3F3F3},   {4, 0xFFBEBEBE},   {5, 2},           {10, 18},
        {11, 0xFFC7C7C7}, {14, 255},         {17, 0x6C000000},  {20, 0xFF42F8BD}, {27, 0xFF8E8075},
        {28, 2},          {30, 127},         {31, 0xFF67554F},  {34, 0xFF3C3C3C}, {35, 0xFFFFFFFF},
        {39, 0xFFFFFFFF}, {40, 0xFF000000},  {43, 0xFFFFC8C8},  {44, 102},        {45, 0x00181833},
        {48, 0xFFF3F3F3}, {49, 0x00A6A6BB},  {52, 0x00A6A6BB},  {53, 0xFF000000}, {56, 0xFF000000},
        {57, 0x00363874}, {58, 255},         {59, 0xFFFFFFFF},  {62, 0xFFFFFFFF}, {63, 0xFFB1B1B1},
        {66, 0xFFB1B1B1}, {67, 0xFF000000},  {70, 0xFF000000},  {71, 0x00363874}, {72, 255},
        {73, 0xFF204BCA}, {76, 0xFF82ADFE},  {77, 0xFFB1B1B1},  {80, 0xFFB1B1B1}, {81, 0xFFFFFFFF},
        {82, 0xFF000000}, {84, 0xFF000000},  {85, 0xFF477FFF},  {86, 255},        {87, 0xFFB1A097},
        {90, 0xFF3C3C3C}, {91, 0xFF90837B},  {94, 0xFF90837B},  {95, 0xFF382923}, {98, 0xFF382923},
        {99, 0xFFDBD2C7}, {100, 255},        {101, 0x00FFFFFF}, {103, 0x0000FFFF}, {104, 0x00FFFFFF},
        {105, 0x00A6A6BB}, {108, 0x00A6A6BB}, {109, 0xFF000000}, {112, 0xFF000000},
    };
    // The index is streamed into the failure message, so a wrong entry is named directly.
    for (const Entry& e : entries) EXPECT_EQ(g_theme[e.index], e.value) << "entry " << e.index;
}

namespace {

// Builds a model table in the context; the pictures are stand-in addresses.
class ModelTableTest : public ::testing::Test {
protected:
    void SetUp() override { GetAppContext()->m_models.Reset(); }
    // The table is reset before the arrays are deleted, so no model record is left pointing at a
    // freed submodel array.
    void TearDown() override {
        GetAppContext()->m_models.Reset();
        for (auto* s : submodels_) delete s;
    }
    // Each call allocates a submodel array with room for 30 entries and keeps it in submodels_ for
    // TearDown to delete; codes are copied with strcpy, so they must fit the record's code field.
    void AddModel(const char* code, std::initializer_list<std::pair<const char*, XBMP*>> subs) {
        auto* array = new RECORD_ARRAY;
        array->Init(sizeof(SubmodelRecord), 30);
        submodels_.push_back(array);
        for (auto [subCode, picture] : subs) {
            SubmodelRecord s{};
            std::strcpy(s.code, subCode);
            s.picture = picture;
            array->Append(&s);
        }
        ModelRecord m{};
        std::strcpy(m.code, code);
        m.submodels = array;
        GetAppContext()->m_models.Append(&m);
    }
    // Each n from 0 to 7 gives a distinct pointer into pictures_, and the tests compare these
    // pointers only by identity.
    XBMP* Picture(int n) { return reinterpret_cast<XBMP*>(&pictures_[n]); }

    std::vector<RECORD_ARRAY*> submodels_;
    int pictures_[8] = {};
};

TEST_F(ModelTableTest, FindsTheFirstMatchInTableOrder) {
    AddModel("M1", {{"S1", Picture(0)}, {"S2", Picture(1)}});
    AddModel("M2", {{"S1", Picture(2)}});
    AddModel("M1", {{"S3", Picture(3)}, {"S2", Picture(4)}});  // same model code again
    AddModel("M3", {{"S1", nullptr}});

    // Both M1 entries have an S2, but the first M1 in table order wins, so the result is
    // Picture(1), not Picture(4).
    EXPECT_EQ(FindSubmodelValue("M1", "S2"), Picture(1));
    EXPECT_EQ(FindSubmodelValue("M2", "S1"), Picture(2));
    // a model whose submodels don't match lets the walk go on to later models
    EXPECT_EQ(FindSubmodelValue("M1", "S3"), Picture(3));
    EXPECT_EQ(FindSubmodelValue("M3", "S1"), nullptr);  // matched, but without a picture
    EXPECT_EQ(FindSubmodelValue("m1", "S1"), nullptr);  // exact comparison
    EXPECT_EQ(FindSubmodelValue("M1", "S9"), nullptr);
    EXPECT_EQ(FindSubmodelValue("", ""), nullptr);
    // A null model code is expected to give nullptr.
    EXPECT_EQ(FindSubmodelValue(nullptr, "S1"), nullptr);
}

}  // namespace
