#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/FileTree.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::Removal;
using platform::RemoveBelow;

// A download folder with a model directory, and a folder outside it that links point to.
class FileTreeTest : public ::testing::Test {
protected:
    FileTreeTest() : dir_("norvale-tree") {
        root_ = dir_ / "Download";
        outside_ = dir_ / "outside";
        test::WriteFile(outside_ + "/keep.txt", "keep");
        test::WriteFile(root_ + "/M/NAVI/VX/a.dat", "a");
        test::WriteFile(root_ + "/M/NAVI/b.dat", "b");
        test::WriteFile(root_ + "/M/DATA/c.dat", "c");
        fs::create_directory_symlink(outside_, root_ + "/M/NAVI/link");     // a link inside a tree
        fs::create_directory_symlink(outside_, root_ + "/M/LINKED");        // a link as a top folder
        fs::create_symlink(outside_ + "/keep.txt", root_ + "/M/file-link");  // a link to a file
    }
    bool Outside() const { return fs::exists(outside_ + "/keep.txt"); }

    test::TempDir dir_;
    std::string root_, outside_;
};

TEST_F(FileTreeTest, TreeRemovalRemovesLinksNotTheirTargets) {
    EXPECT_TRUE(RemoveBelow(root_, "M/NAVI", Removal::Tree));
    EXPECT_FALSE(fs::exists(root_ + "/M/NAVI"));
    EXPECT_TRUE(fs::exists(root_ + "/M/DATA/c.dat"));
    EXPECT_TRUE(Outside());
    EXPECT_TRUE(RemoveBelow(root_, "M\\LINKED", Removal::Tree));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root_ + "/M/LINKED")));
    EXPECT_TRUE(Outside());
    EXPECT_TRUE(RemoveBelow(root_, "M/NAVI", Removal::Tree));  // already gone
}

TEST_F(FileTreeTest, NoPathThroughALinkOrOutOfTheRoot) {
    // A file reached through a link to a folder is not deleted.
    EXPECT_FALSE(RemoveBelow(root_, "M/LINKED/keep.txt", Removal::File));
    EXPECT_TRUE(Outside());
    for (const char* bad : {"", "/M/NAVI", "../outside/keep.txt", "M/../../outside/keep.txt", "M//NAVI", "M/./NAVI"})
        EXPECT_FALSE(RemoveBelow(root_, bad, Removal::Tree)) << bad;
    EXPECT_TRUE(Outside());
    EXPECT_TRUE(fs::exists(root_ + "/M/NAVI/b.dat"));
    // A link to a file is removed as a link.
    EXPECT_TRUE(RemoveBelow(root_, "M/file-link", Removal::File));
    EXPECT_TRUE(Outside());
}

TEST_F(FileTreeTest, ContentsKeepTheFolderAndFileKeepsFolders) {
    EXPECT_FALSE(RemoveBelow(root_, "M/DATA", Removal::File));  // a folder is not a file
    EXPECT_TRUE(RemoveBelow(root_, "M/DATA/c.dat", Removal::File));
    EXPECT_TRUE(RemoveBelow(root_, "M", Removal::Contents));
    EXPECT_TRUE(fs::is_directory(root_ + "/M"));
    EXPECT_TRUE(fs::is_empty(root_ + "/M"));
    EXPECT_TRUE(Outside());
    // The link itself as the place to empty is refused.
    fs::create_directory_symlink(outside_, root_ + "/L");
    EXPECT_FALSE(RemoveBelow(root_, "L", Removal::Contents));
    EXPECT_TRUE(Outside());
}

// Folders are made below the root without passing a link; the root itself may be one.
TEST_F(FileTreeTest, FoldersAreMadeBelowTheRootButNeverThroughALink) {
    using platform::CreateFoldersBelow;
    const std::string linkedRoot = dir_ / "LinkedDownload";
    fs::create_directory_symlink(root_, linkedRoot);
    struct Case {
        const char* relative;
        bool made;
        int error;  // errno when refused
    };
    const Case cases[] = {
        {"M/NAVI/VX/new/deeper", true, 0},
        {"M\\DATA\\new", true, 0},
        {"M//NAVI/./VX2/", true, 0},
        {"", true, 0},
        {"LINKEDTOP", true, 0},  // made fresh
        {"M/LINKED", false, ELOOP},
        {"M/LINKED/made-outside", false, ELOOP},
        {"M/NAVI/link/x", false, ELOOP},
        {"M/file-link/x", false, ELOOP},
        {"M/DATA/c.dat/x", false, ENOTDIR},
        {"../outside/x", false, EINVAL},
        {"M/../../outside/x", false, EINVAL},
        {"/M/NAVI", false, EINVAL},
    };
    for (const Case& c : cases) {
        errno = 0;
        EXPECT_EQ(CreateFoldersBelow(linkedRoot, c.relative), c.made) << c.relative;
        if (c.made) {
            std::string native = c.relative;
            std::replace(native.begin(), native.end(), '\\', '/');
            EXPECT_TRUE(fs::is_directory(root_ + "/" + native)) << c.relative;
        } else {
            EXPECT_EQ(errno, c.error) << c.relative;
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(outside_), fs::directory_iterator()), 1);
    EXPECT_FALSE(CreateFoldersBelow(root_ + "/M/DATA/c.dat", "x"));  // a root that is a file
    EXPECT_TRUE(fs::is_symlink(root_ + "/M/LINKED"));
}

}  // namespace
