/*
 * Shared helpers for the update tests: a zlib CRC of a text, a sorted listing of a folder tree, a
 * fixture that points the global app context at a temporary download folder with the model
 * "MODEL", and builders for a file-list JSON answer. The fixture's constructor overwrites the
 * context's paths and versions, so each test starts from the same values. Put writes below
 * "<download>/MODEL", while Metadata reads the "MODEL_<name>" files beside that folder.
 */
#pragma once
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "frame/AppContext.h"
#include "frame/CopyText.h"
#include "tests/TestSupport.h"
#include "update/CCachedCRCChecker.h"
#include "update/CUpdateFileList.h"

namespace test {

inline std::uint32_t ZlibCrc(const std::string& text) {
    // crc32 starts from seed 0, so the result is the plain CRC-32 of the text's bytes.
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

// Every file and folder below `folder`, relative, sorted.
inline std::vector<std::string> TreeOf(const std::string& folder) {
    std::vector<std::string> entries;
    std::error_code ec;
    // On an error, such as a missing folder, the loop stops and returns what it has gathered,
    // which may be nothing.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec); !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec))
        entries.push_back(std::filesystem::relative(it->path(), folder).string());
    std::sort(entries.begin(), entries.end());
    return entries;
}

// A download folder "<temp>/Download" and the model "MODEL" in the global context,
// with a CRC cache and a file list of the test's own.
class UpdateDataTest : public ::testing::Test {
protected:
    UpdateDataTest() : dir_("norvale-update"), files_(cache_) {
        download_ = dir_ / "Download";
        model_ = download_ + "/MODEL";
        AppContext* c = GetAppContext();
        CopyText(c->m_downloadPath, download_);
        c->m_fileName = "MODEL";
        CopyText(c->m_newMapVersion, "M.2");
        CopyText(c->m_newFirmwareVersion, "F.2");
        c->m_naviPath[0] = '\0';
        CopyText(c->m_selectedDrive, "/media/u/CARD/");
    }
    // A file below the model directory.
    void Put(const std::string& relative, const std::string& content) { WriteFile(model_ + "/" + relative, content); }
    std::string Metadata(const std::string& name) const { return ReadFile(download_ + "/MODEL_" + name); }

    TempDir dir_;
    std::string download_, model_;
    // cache_ is declared before files_, so it is built first and can be handed to files_ in the
    // constructor.
    CCachedCRCChecker cache_;
    CUpdateFileList files_;
};

// One list element.
inline std::string Element(const std::string& path, std::uint64_t size, const std::string& crc, long long date = 1707868800) {
    // crc goes in unquoted, so callers pass it as number text, e.g. "123".
    return "{\"path\":\"" + path + "\",\"modified_date\":" + std::to_string(date) + ",\"size\":" + std::to_string(size) +
           ",\"crc\":" + crc + "}";
}
inline std::string ListAnswer(std::initializer_list<std::string> elements) {
    std::string text = "{\"files\":[";
    bool first = true;
    for (const std::string& e : elements) {
        text += (first ? "" : ",") + e;
        first = false;
    }
    // Given two elements a and b this gives {"files":[a,b]}; given none, {"files":[]}.
    return text + "]}";
}

}  // namespace test
