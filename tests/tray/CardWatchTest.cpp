/*
 * These tests cover tray::ArrivedRoots and tray::CardWatch against simulated volumes listed in a
 * JSON file that NORVALE_VOLUMES points to. The fixture makes cards as folders that hold a version
 * file, and it inserts or pulls them by rewriting that volumes file. Each step polls the watch's
 * wake descriptor and then asks SupportedCardsArrived for the supported roots that were not
 * present before. The checks show that cards present when the watch is built, and unsupported
 * cards, are never reported, and that a card reappears after it is pulled and inserted again.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/TestSupport.h"
#include "tray/CardWatch.h"

namespace {

using Roots = std::vector<std::string>;

// Simulated volumes (NORVALE_VOLUMES) with cards as folders, inserted and pulled by
// rewriting the volumes file.
class CardWatchTest : public ::testing::Test {
protected:
    // dir_ is a member, so it is already made when this body runs, and the variable names the file
    // before any CardWatch in a test reads it.
    CardWatchTest() { setenv("NORVALE_VOLUMES", (dir_ / "volumes.json").c_str(), 1); }
    ~CardWatchTest() override { unsetenv("NORVALE_VOLUMES"); }

    // Card writes the version file, which makes the card's folders, and returns the root with a
    // trailing slash, the form the watch reports.
    std::string Card(const std::string& name, const std::string& versionLine) {
        test::WriteFile(dir_ / (name + "/swversion/swversion.info"), versionLine);
        return Root(name);
    }
    std::string Root(const std::string& name) { return dir_ / (name + "/"); }
    // A comma goes before every entry except the first, which is found by the text still ending in
    // '['. For example, {"a","b"} gives { "volumes": [{"root": "a"},{"root": "b"}] }.
    void Volumes(const std::vector<std::string>& names) {
        std::string json = "{ \"volumes\": [";
        for (const std::string& name : names) json += std::string(json.back() == '[' ? "" : ",") + "{\"root\": \"" + name + "\"}";
        test::WriteFile(dir_ / "volumes.json", json + "] }");
    }
    // True when the watch's descriptor wakes within the time.
    static bool Wakes(tray::CardWatch& watch, int ms) {
        // With a single entry, poll returns 1 only when that descriptor is ready and 0 when the
        // time runs out.
        pollfd entry{watch.WakeDescriptor(), watch.WakeEvents(), 0};
        return poll(&entry, 1, ms) == 1;
    }
    // Waits for the wake the last rewrite caused, then asks.
    static Roots Arrived(tray::CardWatch& watch) {
        EXPECT_TRUE(Wakes(watch, 2000)) << "the volumes file was rewritten";
        return watch.SupportedCardsArrived();
    }

    test::TempDir dir_{"norvale-cards"};
};

}  // namespace

// ArrivedRoots(before, now) keeps the entries of now that are absent from before, in now's order,
// and an empty before passes everything through.
TEST(ArrivedRoots, AreTheRootsNotThereBefore) {
    EXPECT_EQ(tray::ArrivedRoots({"/a/", "/b/"}, {"/b/", "/c/", "/d/"}), (Roots{"/c/", "/d/"}));
    EXPECT_EQ(tray::ArrivedRoots({"/a/", "/b/"}, {"/a/"}), Roots{});
    EXPECT_EQ(tray::ArrivedRoots({}, {"/a/"}), Roots{"/a/"});
}

TEST_F(CardWatchTest, OnlyNewSupportedCardsCount) {
    Card("present", "TF.24.01.15.1.STD");
    Volumes({"present"});
    tray::CardWatch watch;
    ASSERT_GE(watch.WakeDescriptor(), 0);
    // There has been no rewrite since the watch was built, so no wake may come within 200 ms.
    EXPECT_FALSE(Wakes(watch, 200)) << "nothing changed: the watch sleeps";

    Card("other", "XX.24.01.15.1.STD");
    Volumes({"present", "other"});
    EXPECT_EQ(Arrived(watch), Roots{}) << "the card there at the start and an unsupported one";

    const std::string tb = Card("tb", "TB24V.24.01.15.1.STD");
    Volumes({"present", "other", "tb"});
    EXPECT_EQ(Arrived(watch), Roots{tb});

    // Pulling the card and then listing it again reports it a second time, so arrival is judged
    // against the previous listing and not against every card ever seen.
    Volumes({"present", "other"});
    EXPECT_EQ(Arrived(watch), Roots{}) << "pulled";
    Volumes({"present", "other", "tb"});
    EXPECT_EQ(Arrived(watch), Roots{tb}) << "inserted again";
}

// The reader is listed while its folder is missing, so it counts only once the folder exists;
// "other-reader" never gets a folder and is not reported.
TEST_F(CardWatchTest, DriveWithoutMediumArrivesWhenTheMediumDoes) {
    Volumes({"reader"});  // listed, but its root folder is not there yet
    tray::CardWatch watch;
    const std::string reader = Card("reader", "RW.24.01.15.1.STD_M");
    Volumes({"other-reader", "reader"});
    EXPECT_EQ(Arrived(watch), Roots{reader});
}

// Replacing the file by rename swaps in a new file at the watched path, and the watch must still
// wake for it.
TEST_F(CardWatchTest, FileReplacedByRenameWakesTheWatch) {
    Volumes({});
    tray::CardWatch watch;
    const std::string td = Card("td", "TD.24.01.15.1.STD");
    test::WriteFile(dir_ / "volumes.json.new", "{ \"volumes\": [ { \"root\": \"td\" } ] }");
    std::filesystem::rename(dir_ / "volumes.json.new", dir_ / "volumes.json");
    EXPECT_EQ(Arrived(watch), Roots{td});
}
