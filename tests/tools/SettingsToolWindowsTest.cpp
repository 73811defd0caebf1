// norvale-settings under Wine: what it sets is in the registry where Norvale reads it, and
// what is in the registry is what it prints.
#include <gtest/gtest.h>
#include <windows.h>

#include <random>
#include <string>

#include "platform/CommandLine.h"
#include "platform/UniqueHandle.h"
#include "platform/WideText.h"

using platform::UniqueHandle;

namespace {

constexpr const char* kKey = "Software\\Norvale\\Updater\\reserved";

struct ToolResult {
    DWORD exitCode = 9999;
    std::string output;
};

// Runs the tool with these arguments (UTF-8) and collects its standard output (LF line ends).
ToolResult RunTool(const std::vector<std::string>& arguments) {
    const std::wstring tool = platform::Widen(NORVALE_BIN_DIR "/norvale-settings.exe");
    std::vector<std::wstring> args = {tool};
    for (const std::string& argument : arguments) args.push_back(platform::Widen(argument));
    std::wstring line = platform::JoinCommandLine(args);

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0)) return {};
    UniqueHandle readEnd(read), writeEnd(write);
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(tool.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
        return {};
    UniqueHandle child(process.hProcess), thread(process.hThread);
    writeEnd.reset();  // the child holds the only writer: the read ends when it does

    ToolResult result;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof buffer, &got, nullptr) && got > 0) result.output.append(buffer, got);
    // standard output is text: its lines end in CR LF on Windows
    std::erase(result.output, '\r');
    WaitForSingleObject(child.get(), INFINITE);
    GetExitCodeProcess(child.get(), &result.exitCode);
    return result;
}

// Each test keeps its settings under a key of its own below HKEY_CURRENT_USER.
class SettingsTool : public ::testing::Test {
protected:
    SettingsTool() : root_("Software\\NorvaleTests\\tool" + std::to_string(std::random_device{}())) {}
    ~SettingsTool() override { RegDeleteTreeW(HKEY_CURRENT_USER, platform::Widen(root_).c_str()); }

    ToolResult Tool(std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--file", root_});
        return RunTool(arguments);
    }
    std::wstring Key() const { return platform::Widen(root_ + "\\" + kKey); }

    std::string root_;
};

TEST_F(SettingsTool, WritesStringsAndNumbersIntoTheRegistryAndReadsThemBack) {
    const std::string url = "127.0.0.1:8080";
    const std::string folder = "C:\\다운로드 폴더";  // not in any ANSI code page of the machine
    ASSERT_EQ(Tool({"set", "UPDATE_SERVER_URL", url}).exitCode, 0u);
    ASSERT_EQ(Tool({"set", "DOWNLOAD_PATH", folder}).exitCode, 0u);
    ASSERT_EQ(Tool({"set", "--dword", "IS_DW_MAP", "1"}).exitCode, 0u);

    // the registry holds them as Norvale reads them: REG_SZ and REG_DWORD
    wchar_t text[256] = {};
    DWORD bytes = sizeof text;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, Key().c_str(), L"UPDATE_SERVER_URL", RRF_RT_REG_SZ, nullptr, text, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(platform::Narrow(text), url);
    bytes = sizeof text;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, Key().c_str(), L"DOWNLOAD_PATH", RRF_RT_REG_SZ, nullptr, text, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(platform::Narrow(text), folder);
    DWORD number = 0;
    bytes = sizeof number;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, Key().c_str(), L"IS_DW_MAP", RRF_RT_REG_DWORD, nullptr, &number, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(number, 1u);

    EXPECT_EQ(Tool({"get", "UPDATE_SERVER_URL"}).output, url + "\n");
    EXPECT_EQ(Tool({"get", "DOWNLOAD_PATH"}).output, folder + "\n");
    const ToolResult list = Tool({"list"});
    EXPECT_NE(list.output.find("IS_DW_MAP (dword) = 1\n"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("UPDATE_SERVER_URL (string) = " + url + "\n"), std::string::npos) << list.output;
}

// A value written past the tool (another program, regedit) is what it reads; delete
// removes it, and asking for a missing value fails.
TEST_F(SettingsTool, ReadsWhatOthersWroteAndDeletes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, Key().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD zero = 0;
    RegSetValueExW(key, L"SSL", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
    RegCloseKey(key);

    EXPECT_EQ(Tool({"get", "SSL"}).output, "0\n");
    EXPECT_EQ(Tool({"delete", "SSL"}).exitCode, 0u);
    EXPECT_EQ(Tool({"get", "SSL"}).exitCode, 1u);
    EXPECT_EQ(Tool({"delete", "SSL"}).exitCode, 1u);
    EXPECT_EQ(Tool({"set", "--dword", "IS_DW_SW", "4294967296"}).exitCode, 1u) << "past 32 bits";
    EXPECT_EQ(Tool({"path"}).output, "HKEY_CURRENT_USER\\" + root_ + "\\" + kKey + "\n");
}

}  // namespace
