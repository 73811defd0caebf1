/*
 * Tests the Windows settings store, which keeps the document in the registry under
 * HKEY_CURRENT_USER. The fixture gives each test its own random key, and its raw readers look at
 * the registry past the store. Each test can therefore check both what Update wrote and what Load
 * returns.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/SettingsStore.h"
#include "tests/TestSupport.h"

namespace {

using platform::SettingsDocument;
using platform::SettingsStore;
using platform::SettingValue;

constexpr const char* kKey = "Software\\Norvale\\Updater\\reserved";

// Each test keeps its settings under a registry key of its own below HKEY_CURRENT_USER.
class SettingsStoreTest : public ::testing::Test {
protected:
    // root_ must stay declared before store_, because members are initialized in declaration order
    // and the store is built from the root string.
    SettingsStoreTest() : root_("Software\\NorvaleTests\\" + std::to_string(std::random_device{}())), store_(root_) {}
    // Deleting the whole tree on exit keeps each test's key out of the next run.
    ~SettingsStoreTest() override { RegDeleteTreeA(HKEY_CURRENT_USER, root_.c_str()); }

    // What the registry itself holds, read past the store.
    std::wstring RawString(const char* name) const {
        wchar_t text[256] = {};
        DWORD bytes = sizeof text;
        const std::string key = root_ + "\\" + kKey;
        // Widening byte by byte is enough here only because the key and value names are ASCII.
        const std::wstring wideKey(key.begin(), key.end()), wideName(name, name + std::strlen(name));
        // Restricting the read to REG_SZ makes a value of any other type read as missing, and the
        // buffer holds at most 255 characters plus the terminator.
        if (RegGetValueW(HKEY_CURRENT_USER, wideKey.c_str(), wideName.c_str(), RRF_RT_REG_SZ, nullptr, text, &bytes) !=
            ERROR_SUCCESS)
            return L"<none>";
        return text;
    }
    bool RawDword(const char* name, DWORD& out) const {
        DWORD bytes = sizeof out;
        const std::string key = root_ + "\\" + kKey;
        return RegGetValueA(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &out, &bytes) ==
               ERROR_SUCCESS;
    }

    std::string root_;
    SettingsStore store_;
};

TEST_F(SettingsStoreTest, ValuesGoToTheRegistryAsTypedValuesAndComeBack) {
    SettingsDocument doc;
    // Before any write the key does not exist, so Load reports Missing and leaves the document
    // empty.
    EXPECT_EQ(store_.Load(doc), SettingsStore::LoadStatus::Missing);
    EXPECT_TRUE(doc.keys.empty());

    const std::string korean = "\xEB\x85\xB8\xEB\xA5\xB4";  // UTF-8 inside, UTF-16 in the registry
    ASSERT_TRUE(store_.Update([&](SettingsDocument& d) {
        d.CreateKey(kKey)["UPDATE_SERVER_URL"] = SettingValue::String("127.0.0.1:8443");
        d.CreateKey(kKey)["DOWNLOAD_PATH"] = SettingValue::String("C:\\" + korean);
        d.CreateKey(kKey)["SSL"] = SettingValue::Dword(1);
        return true;
    }));
    EXPECT_EQ(RawString("UPDATE_SERVER_URL"), L"127.0.0.1:8443");
    // The UTF-8 bytes given to the store must appear in the registry as the UTF-16 text spelled
    // here.
    EXPECT_EQ(RawString("DOWNLOAD_PATH"), L"C:\\\xB178\xB974");
    DWORD ssl = 0;
    EXPECT_TRUE(RawDword("SSL", ssl));
    EXPECT_EQ(ssl, 1u);

    ASSERT_EQ(store_.Load(doc), SettingsStore::LoadStatus::Ok);
    const platform::SettingsKey* key = doc.FindKey("software\\norvale\\updater\\RESERVED");  // names ignore case
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->at("DOWNLOAD_PATH"), SettingValue::String("C:\\" + korean));
    EXPECT_EQ(key->at("SSL"), SettingValue::Dword(1));
}

TEST_F(SettingsStoreTest, RemovedValuesAndKeysLeaveTheRegistry) {
    ASSERT_TRUE(store_.Update([](SettingsDocument& d) {
        d.CreateKey(kKey)["MODE"] = SettingValue::Dword(2);
        d.CreateKey(kKey)["UUID"] = SettingValue::String("abc");
        d.CreateKey("Software\\Norvale\\Other")["X"] = SettingValue::String("y");
        return true;
    }));
    ASSERT_TRUE(store_.Update([](SettingsDocument& d) {
        // The second edit drops a value and a whole key, so writing must delete both from the
        // registry, not only add what is present.
        d.CreateKey(kKey).erase("UUID");
        d.keys.erase("Software\\Norvale\\Other");
        return true;
    }));
    EXPECT_EQ(RawString("UUID"), L"<none>");
    SettingsDocument doc;
    ASSERT_EQ(store_.Load(doc), SettingsStore::LoadStatus::Ok);
    EXPECT_EQ(doc.FindKey("Software\\Norvale\\Other"), nullptr);
    EXPECT_EQ(doc.FindKey(kKey)->size(), 1u);
}

TEST_F(SettingsStoreTest, EditsThatDeclineOrLeaveTheProgramsBranchWriteNothing) {
    EXPECT_FALSE(store_.Update([](SettingsDocument& d) {
        d.CreateKey(kKey)["MODE"] = SettingValue::Dword(1);
        return false;
    }));
    std::string error;
    EXPECT_FALSE(store_.Update(
        [](SettingsDocument& d) {
            d.CreateKey(kKey)["MODE"] = SettingValue::Dword(1);
            // One key outside the program's branch makes the whole edit fail, so even the valid
            // value beside it is never written.
            d.CreateKey("Software\\Microsoft\\Windows")["X"] = SettingValue::Dword(1);
            return true;
        },
        &error));
    EXPECT_NE(error.find("outside"), std::string::npos) << error;
    SettingsDocument doc;
    EXPECT_EQ(store_.Load(doc), SettingsStore::LoadStatus::Missing);
}

TEST_F(SettingsStoreTest, ConcurrentWritersLoseNothing) {
    constexpr int kThreads = 4, kWrites = 10;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([this, t] {
            for (int i = 0; i < kWrites; ++i) {
                // Each iteration uses a fresh store and reads the current count inside Update. The
                // totals reach 10 only if every read-modify-write sees the one before it and no
                // thread's change is overwritten by another's.
                SettingsStore(root_).Update([&](SettingsDocument& d) {
                    auto& values = d.CreateKey(kKey);
                    const std::string name = "COUNT" + std::to_string(t);
                    const std::uint32_t now = values.count(name) ? values[name].number : 0;
                    values[name] = SettingValue::Dword(now + 1);
                    return true;
                });
            }
        });
    }
    for (std::thread& w : writers) w.join();
    SettingsDocument doc;
    ASSERT_EQ(store_.Load(doc), SettingsStore::LoadStatus::Ok);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(doc.FindKey(kKey)->at("COUNT" + std::to_string(t)), SettingValue::Dword(kWrites));
}

TEST(SettingsStoreDefault, IsTheUsersRegistryUnlessTheEnvironmentNamesAnother) {
    // An empty default stands for the user's registry, and the environment variable replaces it.
    EXPECT_EQ(SettingsStore::DefaultFile(), "");
    test::SetEnv("NORVALE_SETTINGS_FILE", "Software\\NorvaleTests\\other");
    EXPECT_EQ(SettingsStore::DefaultFile(), "Software\\NorvaleTests\\other");
    // Passing null removes the variable again, so later tests see the default.
    test::SetEnv("NORVALE_SETTINGS_FILE", nullptr);
}

}  // namespace
