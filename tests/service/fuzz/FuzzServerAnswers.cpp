// libFuzzer target: one server answer read by every reader of the update server's API.
// Each must return (never throw or read past the text), and what it gives back must keep
// the promises the callers rely on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "service/ServerAnswers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    (void)ParseSessionToken(answer);
    (void)ParseModelList(answer);
    (void)ParseLatestVersion(answer, "HX_STD");
    (void)ParseDownloaderVersion(answer);
    for (const FileListEntry& entry : ParseFileList(answer)) {
        // Every listed path stays below the download folder.
        if (entry.path.size() > kMaxListPathLength || !IsPlainRelativePath(entry.path)) std::abort();
    }
    return 0;
}
