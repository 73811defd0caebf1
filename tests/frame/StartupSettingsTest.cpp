/*
 * Checks how ReadStartupSettings fills an AppContext and the global g_useSsl from a settings file
 * in registry-export text form. It covers cut lengths, type coercions and defaults, how
 * ReadServerSettings re-reads the address and SSL switch so each read replaces the last, and how
 * the client identifier is created, stored, reused or left alone. Each test writes its own file
 * into a fresh temporary folder. g_useSsl is process-wide, so tests set it to 1 before a read and
 * restore it afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <set>
#include <string>

#include "frame/AppContext.h"
#include "frame/StartupSettings.h"
#include "platform/SettingsStore.h"
#include "tests/TestSupport.h"

namespace {

// Every file written below begins with this key line, and the value lines of a case follow it.
const char* kHeader = "[Software\\Norvale\\Updater\\reserved]\n";

// Expected results of one case. useSsl is the value g_useSsl must hold after the read.
struct Expected {
    std::string serverUrl;
    std::string mode;
    int useSsl = 1;
    std::string downloadPath;  // "<default>" for the user folder's Download
};

struct SettingsCase {
    const char* name;
    std::string values;  // lines under the key
    Expected expected;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class StartupSettingsCases : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(StartupSettingsCases, ReadsTheKeyByTheRules) {
    const SettingsCase& c = GetParam();
    test::TempDir dir;
    const std::string file = dir / "settings.reg";
    test::WriteFile(file, std::string(kHeader) + c.values);
    // The reader leaves g_useSsl untouched unless the file says otherwise, so a 0 left by an
    // earlier case would leak into this one without this reset.
    g_useSsl = 1;
    AppContext context;
    ReadStartupSettings(context, file, "/home/u/.local/share/Norvale");

    const Expected& e = c.expected;
    EXPECT_EQ(context.m_serverUrl, e.serverUrl);
    EXPECT_STREQ(context.m_mode, e.mode.c_str());
    EXPECT_EQ(g_useSsl, e.useSsl);
    // The data folder given to the reader plus "/Download" is what an absent or unusable
    // DOWNLOAD_PATH turns into.
    std::string path = e.downloadPath == "<default>" ? "/home/u/.local/share/Norvale/Download" : e.downloadPath;
    EXPECT_STREQ(context.m_downloadPath, path.c_str());
}

// Longer than the 511-character limit on the download path, so the cut is visible.
const std::string k600(600, 'p');

// Rules traced by the table: the server address is cut from 300 to 259 characters and MODE to its
// first 20. A dword is turned into decimal text, so 0x2a gives "42" and 7 gives "7". SSL drops to
// 0 only for the exact text "0" or a dword 0; "00", "false", "" and "0 " keep 1. One trailing
// separator is dropped from the download path, so "/data/dl//" becomes "/data/dl/" and "D:\\"
// becomes "D:". "/" ends up empty and then takes the default. A flag given as a string is ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupSettingsCases,
    ::testing::Values(
        SettingsCase{"Empty", "", {"", "", 1, "<default>"}},
        SettingsCase{"Server", "\"UPDATE_SERVER_URL\"=\"127.0.0.1:8443\"\n", {"127.0.0.1:8443", "", 1, "<default>"}},
        SettingsCase{"ServerEmptyStaysEmpty", "\"UPDATE_SERVER_URL\"=\"\"\n", {"", "", 1, "<default>"}},
        SettingsCase{"ServerCutAt259", "\"UPDATE_SERVER_URL\"=\"" + std::string(300, 'h') + "\"\n",
                     {std::string(259, 'h'), "", 1, "<default>"}},
        SettingsCase{"ServerFromDword", "\"UPDATE_SERVER_URL\"=dword:0000002a\n", {"42", "", 1, "<default>"}},
        SettingsCase{"SslTextZero", "\"SSL\"=\"0\"\n", {"", "", 0, "<default>"}},
        SettingsCase{"SslDwordZero", "\"SSL\"=dword:00000000\n", {"", "", 0, "<default>"}},
        SettingsCase{"SslDoubleZero", "\"SSL\"=\"00\"\n", {"", "", 1, "<default>"}},
        SettingsCase{"SslFalse", "\"SSL\"=\"false\"\n", {"", "", 1, "<default>"}},
        SettingsCase{"SslEmpty", "\"SSL\"=\"\"\n", {"", "", 1, "<default>"}},
        SettingsCase{"SslZeroSpace", "\"SSL\"=\"0 \"\n", {"", "", 1, "<default>"}},
        SettingsCase{"ModeCutAt20", "\"MODE\"=\"staging-and-much-longer-than-twenty\"\n",
                     {"", "staging-and-much-lon", 1, "<default>"}},
        SettingsCase{"ModeStaging", "\"MODE\"=\"staging\"\n", {"", "staging", 1, "<default>"}},
        SettingsCase{"DownloadPathOneSeparatorRemoved", "\"DOWNLOAD_PATH\"=\"/data/dl//\"\n",
                     {"", "", 1, "/data/dl/"}},
        SettingsCase{"DownloadPathBackslash", "\"DOWNLOAD_PATH\"=\"D:\\\\\"\n", {"", "", 1, "D:"}},
        SettingsCase{"DownloadPathPlain", "\"DOWNLOAD_PATH\"=\"/data/dl\"\n", {"", "", 1, "/data/dl"}},
        SettingsCase{"DownloadPathCutAt511", "\"DOWNLOAD_PATH\"=\"" + k600 + "\"\n",
                     {"", "", 1, std::string(511, 'p')}},
        SettingsCase{"DownloadPathRootBecomesDefault", "\"DOWNLOAD_PATH\"=\"/\"\n", {"", "", 1, "<default>"}},
        SettingsCase{"FlagsNonZero", "\"IS_DW_MAP\"=dword:00000002\n\"IS_DW_SW\"=dword:00000001\n",
                     {"", "", 1, "<default>"}},
        SettingsCase{"FlagsZero", "\"IS_DW_MAP\"=dword:00000000\n", {"", "", 1, "<default>"}},
        // a string where a number is expected leaves the flag unchanged
        SettingsCase{"FlagAsStringIgnored", "\"IS_DW_MAP\"=\"1\"\n", {"", "", 1, "<default>"}},
        SettingsCase{"ModeAsDwordIsText", "\"MODE\"=dword:00000007\n", {"", "7", 1, "<default>"}}),
    [](const auto& tc) { return std::string(tc.param.name); });

// A retry reads the address and the SSL switch again: each step's settings replace what
// the one before left, in both directions.
TEST(ServerSettingsReadAgain, FollowEveryChangeIncludingRemovals) {
    // One rewrite of the file and the address and SSL value that must follow from it.
    struct Step {
        const char* values;
        const char* serverUrl;
        int useSsl;
    };
    // A null values pointer means the file is deleted instead of rewritten, so the last step
    // checks the defaults: empty address, SSL 1.
    const Step steps[] = {
        {"\"UPDATE_SERVER_URL\"=\"a.example:8080\"\n\"SSL\"=\"0\"\n", "a.example:8080", 0},
        {"\"UPDATE_SERVER_URL\"=\"b.example\"\n\"SSL\"=\"1\"\n", "b.example", 1},
        {"\"UPDATE_SERVER_URL\"=\"b.example\"\n\"SSL\"=\"0\"\n", "b.example", 0},
        {"\"UPDATE_SERVER_URL\"=\"b.example\"\n", "b.example", 1},  // SSL removed
        {"\"SSL\"=\"0\"\n", "", 0},                                   // address removed
        {nullptr, "", 1},                                                // the file removed
    };
    test::TempDir dir;
    const std::string file = dir / "settings.reg";
    AppContext context;
    g_useSsl = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.values ? step.values : "no file");
        if (step.values)
            test::WriteFile(file, std::string(kHeader) + step.values);
        else
            std::remove(file.c_str());
        // The same path is read each time. A key missing from the file must reset its setting, not
        // keep the value from the step before.
        ReadServerSettings(context, file);
        EXPECT_EQ(context.m_serverUrl, step.serverUrl);
        EXPECT_EQ(g_useSsl, step.useSsl);
    }
    // Restores the global so later tests start from the default.
    g_useSsl = 1;
}

class ClientIdTest : public ::testing::Test {
protected:
    std::string Uuid() {
        AppContext context;
        ReadStartupSettings(context, file_, dir_.path());
        return context.m_uuid;
    }
    std::string StoredUuid() {
        platform::SettingsDocument doc;
        platform::SettingsStore(file_).Load(doc);
        const auto* key = doc.FindKey(kSettingsKey);
        if (!key || !key->count("UUID")) return "<none>";
        return key->at("UUID").text;
    }
    test::TempDir dir_;
    // Declared after dir_ so the folder exists before its path is taken, because members are
    // initialised in declaration order.
    std::string file_ = dir_ / "settings.reg";
};

// Four groups of one to five digits joined by dashes. The tests check separately that each group
// is at most 32767.
const std::regex kIdForm("(\\d{1,5})-(\\d{1,5})-(\\d{1,5})-(\\d{1,5})");

TEST_F(ClientIdTest, GeneratedOnceWhenMissingAndReusedAfterwards) {
    std::string first = Uuid();  // no file at all: the key is created
    std::smatch m;
    ASSERT_TRUE(std::regex_match(first, m, kIdForm)) << first;
    // m[1] to m[4] are the four captured groups.
    for (int i = 1; i <= 4; ++i) EXPECT_LE(std::stoi(m[i]), 32767);
    EXPECT_EQ(StoredUuid(), first);
    EXPECT_EQ(Uuid(), first);
    EXPECT_EQ(StoredUuid(), first);
}

TEST_F(ClientIdTest, PlaceholderIsReplacedAndAnEmptyValueIsKept) {
    // The all-zero identifier counts as unset, so a new one is made and written back without
    // losing the other values under the key.
    test::WriteFile(file_, std::string(kHeader) + "\"UUID\"=\"0000-0000-0000-0000\"\n\"MODE\"=\"staging\"\n");
    std::string id = Uuid();
    EXPECT_TRUE(std::regex_match(id, kIdForm));
    EXPECT_EQ(StoredUuid(), id);
    EXPECT_NE(test::ReadFile(file_).find("\"MODE\"=\"staging\""), std::string::npos);  // other values survive

    // An empty UUID value is a real stored value: it is returned and kept, not regenerated.
    test::WriteFile(file_, std::string(kHeader) + "\"UUID\"=\"\"\n");
    EXPECT_EQ(Uuid(), "");
    EXPECT_EQ(StoredUuid(), "");
}

TEST_F(ClientIdTest, StoredIdentifierIsUsedAsIs) {
    test::WriteFile(file_, std::string(kHeader) + "\"UUID\"=\"11-22-33-44\"\n");
    EXPECT_EQ(Uuid(), "11-22-33-44");
}

TEST_F(ClientIdTest, DamagedFileGetsAnIdentifierInMemoryOnly) {
    // The value's closing quote is missing, so the file cannot be parsed.
    const std::string damaged = std::string(kHeader) + "\"UUID\"=\"broken\n";
    test::WriteFile(file_, damaged);
    g_useSsl = 1;
    AppContext context;
    // Loading fails, so an identifier is made in memory and every other setting keeps its default.
    // The file's bytes must stay exactly as they were.
    ReadStartupSettings(context, file_, "/u");
    EXPECT_TRUE(std::regex_match(context.m_uuid, kIdForm));
    EXPECT_STREQ(context.m_downloadPath, "/u/Download");  // defaults everywhere else
    EXPECT_EQ(g_useSsl, 1);
    EXPECT_EQ(test::ReadFile(file_), damaged);
}

TEST_F(ClientIdTest, KeyThatCannotBeCreatedKeepsThePlaceholder) {
    // the settings file's folder is a file, so nothing can be created there
    test::WriteFile(dir_ / "blocker", "x");
    // The settings file's parent path is a regular file, so the key cannot be created and the
    // reader falls back to kUuidPlaceholder.
    file_ = dir_ / "blocker/settings.reg";
    EXPECT_EQ(Uuid(), kUuidPlaceholder);
}

}  // namespace

// Identifiers made in the same second differ, and keep their form: four numbers 0 to 32767.
TEST(ClientId, IdentifiersMadeAtOnceDifferAndKeepTheirForm) {
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string id = GenerateClientId();
        int a = -1, b = -1, c = -1, d = -1;
        char rest = 0;
        // The trailing %c only matches if text follows the fourth number, so a result of exactly 4
        // rules out any extra characters.
        ASSERT_EQ(std::sscanf(id.c_str(), "%d-%d-%d-%d%c", &a, &b, &c, &d, &rest), 4) << id;
        for (int n : {a, b, c, d}) {
            EXPECT_GE(n, 0);
            EXPECT_LE(n, 32767);
        }
        seen.insert(id);
    }
    // Twenty calls in a row must give twenty different strings.
    EXPECT_EQ(seen.size(), 20u);
}
