/*
 * Tests the helpers that turn a list entry into a path below a model folder, and DeleteOldFiles,
 * which removes listed entries from a model folder the fixture fills. Entries come with forward,
 * back, leading or no slashes, empty, through a link or climbing out with "..", and the model
 * folder may be too short or itself a link; each case checks the folder's tree afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/update/UpdateFixture.h"
#include "update/DeleteOldFiles.h"
#include "update/ListPaths.h"

namespace {

namespace fs = std::filesystem;

TEST(ListPaths, OneJoinForBothForms) {
    struct Case {
        const char* listPath;
        const char* local;
        const char* top;
    } cases[] = {
        {"NAVI/VX/a.dat", "/d/M/NAVI/VX/a.dat", "NAVI"},
        {"/NAVI/VX/a.dat", "/d/M/NAVI/VX/a.dat", "NAVI"},
        {"\\NAVI\\VX\\a.dat", "/d/M/NAVI/VX/a.dat", "NAVI"},
        {"NAVI\\a.dat", "/d/M/NAVI/a.dat", "NAVI"},
        {"a.dat", "/d/M/a.dat", ""},
        {"\\a.dat", "/d/M/a.dat", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ModelFilePath("/d/M", c.listPath), c.local) << c.listPath;
        // An entry at the top of the model folder has an empty top folder.
        EXPECT_EQ(TopFolderOf(ListFileForm(c.listPath)), c.top) << c.listPath;
    }
    EXPECT_EQ(ListFileForm("/NAVI/a b.dat"), "\\NAVI\\a b.dat");
    EXPECT_EQ(ModelFilePath("/d/with\\slash", "a\\b"), "/d/with\\slash/a/b");  // the folder part stays as it is
}

class DeleteOldFilesTest : public test::UpdateDataTest {
protected:
    void SetUp() override {
        for (const char* f : {"NAVI/VX/a.dat", "NAVI/VX/b.dat", "NAVI/other.dat", "top.dat", "KAVUPLUS/lib.so", "DATA/x.ini"}) Put(f, f);
        test::WriteFile(dir_ / "outside/keep.txt", "keep");
        // Both links lead outside the model folder, so a deletion that followed them would remove
        // keep.txt.
        fs::create_directory_symlink(dir_ / "outside", model_ + "/NAVI/VX/link");
        fs::create_directory_symlink(dir_ / "outside", model_ + "/LINK");
    }
};

TEST_F(DeleteOldFilesTest, RemovesTheListedFilesAndTheirTopFoldersOnly) {
    DeleteOldFiles(model_, {"\\NAVI\\VX\\a.dat", "NAVI\\VX\\b.dat", "\\top.dat", "", "LINK\\keep.txt", "..\\..\\outside\\keep.txt"});
    // NAVI goes whole, other.dat included although unlisted, and LINK goes as a link while the
    // file behind it stays.
    EXPECT_EQ(test::TreeOf(model_), (std::vector<std::string>{"DATA", "DATA/x.ini", "KAVUPLUS", "KAVUPLUS/lib.so"}));
    EXPECT_TRUE(fs::exists(dir_ / "outside/keep.txt"));
}

TEST_F(DeleteOldFilesTest, ShortOrUnusableDirectoryDeletesNothing) {
    const auto before = test::TreeOf(model_);
    DeleteOldFiles("/d", {"NAVI\\VX\\a.dat"});
    DeleteOldFiles(download_ + "/..", {"Download\\MODEL\\top.dat"});
    EXPECT_EQ(test::TreeOf(model_), before);
}

TEST_F(DeleteOldFilesTest, ModelDirectoryThatIsALinkIsNotFollowed) {
    const std::string linked = download_ + "/LINKED";
    fs::create_directory_symlink(model_, linked);
    const auto before = test::TreeOf(model_);
    // The model folder reached through a link is left as it was.
    DeleteOldFiles(linked, {"NAVI\\VX\\a.dat", "top.dat"});
    EXPECT_EQ(test::TreeOf(model_), before);
}

}  // namespace
