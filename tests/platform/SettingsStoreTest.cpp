#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/SettingsStore.h"
#include "tests/TestSupport.h"

using platform::SettingsDocument;
using platform::SettingsStore;
using platform::SettingValue;

namespace {

bool SetString(const SettingsStore& store, const std::string& name, const std::string& value) {
    return store.Update([&](SettingsDocument& doc) {
        doc.CreateKey("K")[name] = SettingValue::String(value);
        return true;
    });
}

}  // namespace

TEST(SettingsStore, MissingFileLoadsEmptyAndFirstWriteCreatesFolders) {
    test::TempDir dir;
    SettingsStore store(dir / "a/b/settings.reg");
    SettingsDocument doc;
    EXPECT_EQ(store.Load(doc), SettingsStore::LoadStatus::Missing);
    ASSERT_TRUE(SetString(store, "X", "1"));
    EXPECT_EQ(store.Load(doc), SettingsStore::LoadStatus::Ok);
    EXPECT_EQ(doc.FindKey("K")->at("X").text, "1");
}

TEST(SettingsStore, DamagedFileIsReportedAndNeverOverwritten) {
    test::TempDir dir;
    const std::string file = dir / "settings.reg";
    const std::string damaged = "[K]\n\"A\"=\"never closed\n";
    test::WriteFile(file, damaged);
    SettingsStore store(file);
    SettingsDocument doc;
    std::string error;
    EXPECT_EQ(store.Load(doc, &error), SettingsStore::LoadStatus::Malformed);
    EXPECT_NE(error.find("line 2"), std::string::npos);
    EXPECT_FALSE(SetString(store, "X", "1"));
    EXPECT_EQ(test::ReadFile(file), damaged);
}

TEST(SettingsStore, UnreadableFileIsNeverOverwritten) {
    test::TempDir dir;
    // a folder where the file should be cannot be read, even by root
    const std::string file = dir / "settings.reg";
    std::filesystem::create_directories(file + "/inside");
    SettingsStore store(file);
    SettingsDocument doc;
    EXPECT_EQ(store.Load(doc), SettingsStore::LoadStatus::Unreadable);
    EXPECT_FALSE(SetString(store, "X", "1"));
    EXPECT_TRUE(std::filesystem::is_directory(file + "/inside"));
}

TEST(SettingsStore, AnEditThatDeclinesWritesNothing) {
    test::TempDir dir;
    SettingsStore store(dir / "settings.reg");
    EXPECT_FALSE(store.Update([](SettingsDocument&) { return false; }));
    EXPECT_FALSE(std::filesystem::exists(dir / "settings.reg"));
}

// Several processes change different values at the same time; every change survives
// and the file always parses, because each change is a locked read-modify-write.
TEST(SettingsStore, ConcurrentWritersLoseNothing) {
    test::TempDir dir;
    const std::string file = dir / "settings.reg";
    constexpr int kWriters = 4;
    constexpr int kWrites = 40;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            SettingsStore store(file);
            bool ok = true;
            for (int i = 0; i < kWrites; ++i) {
                ok = SetString(store, "W" + std::to_string(w) + "_" + std::to_string(i), std::string(200, 'a' + w)) && ok;
                SettingsDocument doc;
                ok = store.Load(doc) == SettingsStore::LoadStatus::Ok && ok;
            }
            _exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    SettingsDocument doc;
    ASSERT_EQ(SettingsStore(file).Load(doc), SettingsStore::LoadStatus::Ok);
    EXPECT_EQ(doc.FindKey("K")->size(), static_cast<size_t>(kWriters * kWrites));
    // no temporary file is left behind
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().string().find(".tmp."), std::string::npos) << entry.path();
}

TEST(SettingsStore, DefaultFileFollowsTheEnvironment) {
    setenv("NORVALE_SETTINGS_FILE", "/tmp/explicit.reg", 1);
    EXPECT_EQ(SettingsStore::DefaultFile(), "/tmp/explicit.reg");
    unsetenv("NORVALE_SETTINGS_FILE");
    std::string config = getenv("XDG_CONFIG_HOME");
    EXPECT_EQ(SettingsStore::DefaultFile(), config + "/Norvale/settings.reg");
}
