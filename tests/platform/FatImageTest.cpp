// The card copy and the list's FAT32 rules on a real FAT32 file system: an image made
// with mkfs.fat -F 32, mounted through libguestfs where this kernel has no vfat, read
// back through the mount and, independently, with mtools. The card is mounted once for
// the whole program (a mount boots libguestfs's appliance); where the tools are missing
// every case skips and says why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/CardWriter.h"
#include "platform/UniqueFd.h"
#include "tests/FatCardImage.h"
#include "tests/TestSupport.h"
#include "update/FatListCheck.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kCardBytes = 64ull << 20;

class FatImageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        skipReason_ = test::FatCardImage::MissingTools();
        if (!skipReason_.empty()) return;
        folder_ = std::make_unique<test::TempDir>("fatimage");
        card_ = std::make_unique<test::FatCardImage>(folder_->path(), kCardBytes);
        if (!card_->Make()) mountError_ = "mkfs.fat could not make the image";
        else mountError_ = card_->Mount();
    }
    static void TearDownTestSuite() {
        card_.reset();
        folder_.reset();
    }
    void SetUp() override {
        if (!skipReason_.empty()) GTEST_SKIP() << skipReason_ << ": no FAT32 image test here";
        ASSERT_EQ(mountError_, "");
    }

    static std::string Root() { return card_->MountPoint(); }
    static std::string Scratch(const std::string& name) { return folder_->path() + "/" + name; }
    // The names in a folder of the card, as its directory lists them.
    static std::set<std::string> Names(const std::string& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    }
    // Copies a small file to `relative` on the card; true when the copy said so.
    static bool CopyText(platform::CardWriter& writer, const std::string& relative, const std::string& text) {
        const std::string src = Scratch("text.src");
        test::WriteFile(src, text);
        platform::CardCopy copied;
        return writer.Copy(src, relative, nullptr, text.size(), copied) == platform::CopyOutcome::Copied;
    }

    static inline std::string skipReason_, mountError_;
    static inline std::unique_ptr<test::TempDir> folder_;
    static inline std::unique_ptr<test::FatCardImage> card_;
};

std::vector<UpdateFileEntry> ListOf(const std::vector<std::string>& paths) {
    std::vector<UpdateFileEntry> files;
    for (const std::string& path : paths) {
        UpdateFileEntry entry;
        entry.localPath = entry.serverPath = path;
        entry.size = 1;
        files.push_back(entry);
    }
    return files;
}

// Whole seconds of a file's write time.
long long WriteSeconds(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_mtim.tv_sec) : -1;
}

}  // namespace

TEST_F(FatImageTest, CopiesReadsBackAndKeepsNamesCaseAndTimesToTwoSeconds) {
    std::string big(9 << 20, '\0');  // past the size that starts writeback during the copy
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 2654435761u >> 24);
    struct File {
        const char* relative;
        std::string data;
        long long seconds;  // the source's write time: odd seconds, and a fraction
    } const files[] = {
        {"copy/MAP/DATA/empty.dat", "", 1705312801},
        {"copy/MAP/DATA/Big Part.DAT", big, 1705312803},
        {"copy/QRTZ_Navi.apk", "apk", 1705312805},
        {"copy/지도/데이터 파일.dat", "map", 1705312807},
    };
    platform::CardWriter writer(Root());
    ASSERT_TRUE(writer.IsOpen());
    for (const File& f : files) {
        SCOPED_TRACE(f.relative);
        const std::string src = Scratch("src.dat");
        test::WriteFile(src, f.data);
        const struct timespec times[2] = {{f.seconds, 700000000}, {f.seconds, 700000000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, src.c_str(), times, 0), 0);
        platform::CardCopy copied;
        ASSERT_EQ(writer.Copy(src, f.relative, nullptr, f.data.size(), copied), platform::CopyOutcome::Copied);
        EXPECT_TRUE(copied.timesSet);
        ASSERT_TRUE(writer.FlushFile(f.relative));  // through the mount this also syncs the card
        std::string back;
        ASSERT_TRUE(writer.ReadBack(f.relative, [&](const void* data, std::size_t size) {
            back.append(static_cast<const char*>(data), size);
            return true;
        }));
        EXPECT_EQ(back, f.data);
        // FAT keeps write times in two-second steps, rounded down.
        EXPECT_EQ(WriteSeconds(Root() + "/" + f.relative), f.seconds - 1);
    }
    EXPECT_TRUE(writer.Flush());

    // mtools, a reader of its own, finds the same names in the same case, the same bytes
    // and the same times in the image.
    const std::string out = Scratch("mtools");
    ASSERT_TRUE(card_->CopyOut("/copy", out));
    for (const File& f : files) {
        SCOPED_TRACE(f.relative);
        const fs::path path = fs::path(out) / fs::path(f.relative).lexically_relative("copy");
        EXPECT_EQ(Names(path.parent_path().string()).count(path.filename().string()), 1u);
        EXPECT_EQ(test::ReadFile(path.string()), f.data);
        EXPECT_EQ(WriteSeconds(path.string()), f.seconds - 1);
    }
}

TEST_F(FatImageTest, TheListCheckHoldsANameExactlyWhenTheCardDoes) {
    const std::string longest(255, 'n');
    const char* const names[] = {"plain.dat", "Mixed Case.Dat", "지도 데이터.dat", "Évolution.dat", "a:b.dat", "a*b",
                                 "a?b", "a\"b", "a<b", "a>b", "a|b", "a\tb", "readme.", "space ", "trailing.dat "};
    std::vector<std::string> all(std::begin(names), std::end(names));
    all.push_back(longest);
    all.push_back(longest + "n");
    platform::CardWriter writer(Root());
    for (const std::string& name : all) {
        SCOPED_TRACE(name);
        const bool listed = !FindFatListProblem(ListOf({"/names/" + name})).has_value();
        const bool held = CopyText(writer, "names/" + name, "x") && Names(Root() + "/names").count(name) == 1;
        EXPECT_EQ(held, listed);
    }
}

// The check may refuse a pair that this card's kernel would hold (Windows takes "Évolution"
// and "évolution" for one name), never one that it takes for one.
TEST_F(FatImageTest, TheListCheckFindsEveryPairOfNamesTheCardTakesForOne) {
    struct Pair {
        const char* first;
        const char* second;
        bool listed;
    } const pairs[] = {
        {"Map.dat", "MAP.DAT", false},         {"map.dat", "map.dat ", false},        {"a.dat", "b.dat", true},
        {"Ünter.dat", "ünter.dat", false},     {"Évolution.dat", "évolution.dat", false}, {"지도.dat", "지도.DAT", false},
        {"지도×.dat", "지도÷.dat", true},
    };
    platform::CardWriter writer(Root());
    int n = 0;
    for (const Pair& p : pairs) {
        SCOPED_TRACE(std::string(p.first) + " / " + p.second);
        const std::string folder = "pairs/" + std::to_string(n++);
        const bool listed = !FindFatListProblem(ListOf({"/" + folder + "/" + p.first, "/" + folder + "/" + p.second}));
        EXPECT_EQ(listed, p.listed);
        const bool bothHeld = CopyText(writer, folder + "/" + p.first, "1") &&
                              CopyText(writer, folder + "/" + p.second, "2") &&
                              Names(Root() + "/" + folder) == std::set<std::string>{p.first, p.second};
        if (listed) {
            EXPECT_TRUE(bothHeld);
        }
    }
}

TEST_F(FatImageTest, AFileOfFourGibibytesIsTooLargeAndOneByteLessOnlyWantsRoom) {
    // The card is far smaller than 4 GiB: a size FAT32 can hold fails for want of room,
    // a size it cannot hold fails as too large, before any room is looked for.
    struct Case {
        std::uint64_t size;
        int error;
        bool listed;
    } const cases[] = {{4ull << 30, EFBIG, false}, {(4ull << 30) - 1, ENOSPC, true}};
    const std::string path = Root() + "/big.dat";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        UpdateFileEntry entry;
        entry.localPath = entry.serverPath = "/big.dat";
        entry.size = c.size;
        const std::optional<FatListProblem> problem = FindFatListProblem({entry});
        EXPECT_EQ(!problem, c.listed);
        if (problem) {
            EXPECT_EQ(problem->fault, FatListFault::FileTooLarge);
        }
        platform::UniqueFd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        ASSERT_GE(file.get(), 0);
        EXPECT_NE(::ftruncate(file.get(), static_cast<off_t>(c.size)), 0);
        EXPECT_EQ(errno, c.error);
        file.close();
        ::unlink(path.c_str());
    }
}
