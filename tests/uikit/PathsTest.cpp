/*
 * Tests the path helpers: setters that store the program, resource, image-subfolder and save
 * folders, builders that join one of those folders with a relative name, and FileExists. Each test
 * points the folders at a fresh temporary directory, and TearDown releases the folder settings so
 * nothing carries over to the next test. A builder returns a pointer into a buffer kept for that
 * builder, so the result is copied into a std::string before the same builder runs again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/TestSupport.h"
#include "uikit/Paths.h"

class PathsTest : public ::testing::Test {
protected:
    // Releasing the settings after every test keeps one test's folders from leaking into the next.
    void TearDown() override { ReleaseFolderSettings(); }
    test::TempDir dir_;
};

TEST_F(PathsTest, BuildersJoinFoldersWithNativeSeparators) {
    SetProgramFolder(dir_.path().c_str());
    SetResourceFolder((dir_.path() + "/KESTRA").c_str());
    SetImageSubfolder("\\IMAGE");
    SetSaveFolder((dir_.path() + "/Save").c_str());

    // The image path is the resource folder, then the image subfolder, then the name, with every
    // backslash turned into '/': "\\vx2019.uib" becomes ".../KESTRA/IMAGE/vx2019.uib".
    EXPECT_EQ(std::string(ImagePath("\\vx2019.uib")), dir_.path() + "/KESTRA/IMAGE/vx2019.uib");
    EXPECT_EQ(std::string(ImagePath("/sub/dir\\a.png")), dir_.path() + "/KESTRA/IMAGE/sub/dir/a.png");
    EXPECT_EQ(std::string(ProgramPath("\\Download")), dir_.path() + "/Download");
    EXPECT_EQ(std::string(SavePath("\\ui_setting.cfg")), dir_.path() + "/Save/ui_setting.cfg");
}

TEST_F(PathsTest, SaveFolderIsCreatedAndAnExistingOneIsNoError) {
    std::string save = dir_ / "Save";
    SetSaveFolder(save.c_str());
    EXPECT_TRUE(std::filesystem::is_directory(save));
    // Setting a save folder that already exists must not fail.
    SetSaveFolder(save.c_str());
    EXPECT_TRUE(std::filesystem::is_directory(save));
}

TEST_F(PathsTest, EachBuilderOwnsOneBufferOverwrittenByItsNextCall) {
    SetProgramFolder("/p");
    SetSaveFolder(dir_.path().c_str());
    const char* first = ProgramPath("/a");
    const char* save = SavePath("/s");
    const char* second = ProgramPath("/b");
    // The second ProgramPath call rewrote the same buffer, so the first pointer now reads "/p/b".
    // SavePath wrote to a buffer of its own.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "/p/b");
    EXPECT_NE(save, first);
}

TEST_F(PathsTest, LongResultsAreCutToTheBuffer) {
    // A 400-character folder plus "/y" does not fit in the buffer, so the result is cut to
    // kPathBufferSize - 1 characters, which leaves room for the terminator.
    SetProgramFolder(std::string(400, 'x').c_str());
    EXPECT_EQ(std::string(ProgramPath("/y")).size(), static_cast<size_t>(kPathBufferSize - 1));
}

TEST_F(PathsTest, FileExistsForFilesAndFolders) {
    test::WriteFile(dir_ / "f.txt", "x");
    EXPECT_TRUE(FileExists((dir_ / "f.txt").c_str()));
    EXPECT_TRUE(FileExists(dir_.path().c_str()));
    EXPECT_FALSE(FileExists((dir_ / "missing").c_str()));
    // A null name or an empty name gives false rather than an error.
    EXPECT_FALSE(FileExists(nullptr));
    EXPECT_FALSE(FileExists(""));
}
