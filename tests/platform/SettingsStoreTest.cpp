#include <gtest/gtest.h>
#include <sys/stat.h>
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

// A file saved by a Windows editor starts with a UTF-8 byte-order mark: its values are
// read, and the mark stays at the front when the file is written again.
TEST(SettingsStore, ByteOrderMarkIsReadAndKept) {
    test::TempDir dir;
    const std::string file = dir / "settings.reg";
    test::WriteFile(file, "\xEF\xBB\xBF[K]\r\n\"UPDATE_SERVER_URL\"=\"10.0.0.7:8443\"\r\n");
    SettingsStore store(file);
    SettingsDocument doc;
    ASSERT_EQ(store.Load(doc), SettingsStore::LoadStatus::Ok);
    EXPECT_EQ(doc.FindKey("K")->at("UPDATE_SERVER_URL").text, "10.0.0.7:8443");
    ASSERT_TRUE(SetString(store, "X", "1"));
    const std::string written = test::ReadFile(file);
    EXPECT_EQ(written.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(written.find("\xEF\xBB\xBF", 3), std::string::npos);
    ASSERT_EQ(store.Load(doc), SettingsStore::LoadStatus::Ok);
    EXPECT_EQ(doc.FindKey("K")->size(), 2u);
}

// A settings file that is a link (to a shared or managed file) stays a link; the file it
// names is replaced whole, with its permission bits.
TEST(SettingsStore, LinkIsFollowedAndModeKept) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "real");
    const std::string target = dir / "real/norvale.reg";
    test::WriteFile(target, "[K]\n\"A\"=\"1\"\n");
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    std::filesystem::create_symlink("real/norvale.reg", dir / "middle.reg");
    std::filesystem::create_symlink(dir / "middle.reg", dir / "settings.reg");
    SettingsStore store(dir / "settings.reg");
    ASSERT_TRUE(SetString(store, "B", "2"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "settings.reg"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "middle.reg"));
    EXPECT_NE(test::ReadFile(target).find("\"B\"=\"2\""), std::string::npos);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // A link to a file not made yet: the file is made where the link points.
    std::filesystem::create_symlink(dir / "later.reg", dir / "dangling.reg");
    ASSERT_TRUE(SetString(SettingsStore(dir / "dangling.reg"), "C", "3"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dangling.reg"));
    EXPECT_NE(test::ReadFile(dir / "later.reg").find("\"C\"=\"3\""), std::string::npos);
    // A loop of links is refused.
    std::filesystem::create_symlink(dir / "loop2.reg", dir / "loop1.reg");
    std::filesystem::create_symlink(dir / "loop1.reg", dir / "loop2.reg");
    EXPECT_FALSE(SetString(SettingsStore(dir / "loop1.reg"), "D", "4"));
}

// A writer killed in the middle of a write leaves its temporary file; the next write
// removes those of writers that are gone and leaves a running writer's alone.
TEST(SettingsStore, StaleTemporariesOfDeadWritersAreRemoved) {
    test::TempDir dir;
    const std::string file = dir / "settings.reg";
    pid_t dead = fork();
    if (dead == 0) _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string stale = file + ".tmp." + std::to_string(dead);
    const std::string live = file + ".tmp." + std::to_string(getppid());
    const std::string other = dir / "other.reg.tmp.1";
    for (const std::string& f : {stale, live, other}) test::WriteFile(f, "half");
    ASSERT_TRUE(SetString(SettingsStore(file), "X", "1"));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::exists(other));
}

// Only a regular file of reasonable size is read, and nothing at the path makes the
// reader wait: a FIFO, a device, a huge file and a folder are unreadable and never
// overwritten.
TEST(SettingsStore, OnlyRegularFilesOfReasonableSizeAreRead) {
    test::TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo.reg").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", dir / "zero.reg");
    test::WriteFile(dir / "huge.reg", "[K]\n;" + std::string(1 << 20, 'x') + "\n");
    test::WriteFile(dir / "largest.reg", "[K]\n\"A\"=\"1\"\n;" + std::string((1 << 20) - 20, 'x'));
    ASSERT_LE(std::filesystem::file_size(dir / "largest.reg"), 1u << 20);
    struct Case {
        std::string file;
        SettingsStore::LoadStatus status;
    } cases[] = {
        {dir / "fifo.reg", SettingsStore::LoadStatus::Unreadable},
        {dir / "zero.reg", SettingsStore::LoadStatus::Unreadable},
        {dir / "huge.reg", SettingsStore::LoadStatus::Unreadable},
        {dir / "largest.reg", SettingsStore::LoadStatus::Ok},
    };
    for (const Case& c : cases) {
        SettingsDocument doc;
        std::string error;
        EXPECT_EQ(SettingsStore(c.file).Load(doc, &error), c.status) << c.file << ": " << error;
        if (c.status == SettingsStore::LoadStatus::Ok) continue;
        EXPECT_FALSE(error.empty()) << c.file;
        EXPECT_FALSE(SetString(SettingsStore(c.file), "X", "1")) << c.file;
    }
    EXPECT_EQ(std::filesystem::status(dir / "fifo.reg").type(), std::filesystem::file_type::fifo);
}
