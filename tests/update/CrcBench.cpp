// CRC benchmark. First, the CRC of a 1 GiB file that is in the page cache, through
// GetFileCrc (ISA-L folding over 1 MiB reads), beside memcpy of the same 1 GiB (the
// memory bandwidth), the byte-wise table loop and zlib's crc32 over the same reads, and
// the other ways of reading (10 MiB mapped views, other read sizes). Second, the check
// of lists of 10,000 and 100,000 files that are all present with a valid cache, beside
// one stat per file, and after a version change.
// Prints medians and ratios.
//   build/bin/update_crc_bench [rounds] [folder for the 1 GiB file]
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <vector>

#include "frame/AppContext.h"
#include "frame/CopyText.h"
#include "frame/Log.h"
#include "platform/FileScan.h"
#include "tests/TestSupport.h"
#include "update/CCRCChecker.h"
#include "update/CCachedCRCChecker.h"
#include "update/CUpdateFileList.h"
#include "update/Crc32.h"
#include "update/FileCrc.h"
#include "tests/BenchSupport.h"

namespace {

using bench::Median;
using bench::Seconds;
using bench::WriteFileOfSize;

constexpr std::uint64_t kGiB = 1ULL << 30;

struct Row {
    const char* name;
    std::function<std::uint32_t()> run;  // returns the CRC (0 for memcpy)
    int rounds;
    double median = 0;
};

std::uint32_t CrcWithScan(const std::string& path, int (*scan)(const std::string&, std::size_t, const platform::ScanConsumer&),
                          std::size_t bytes, std::uint32_t (*fold)(std::uint32_t, const void*, std::size_t)) {
    std::uint32_t crc = 0;
    scan(path, bytes, [&](const unsigned char* data, std::size_t size) { crc = fold(crc, data, size); });
    return crc;
}

std::uint32_t ZlibFold(std::uint32_t crc, const void* data, std::size_t size) {
    return static_cast<std::uint32_t>(crc32(crc, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
}

void CrcOfAFile(int rounds, const std::string& folder) {
    const std::string path = folder + "/crc-bench-1GiB.bin";
    WriteFileOfSize(path, kGiB);
    // memcpy between two buffers of 1 GiB in memory, the source filled from the file.
    std::vector<unsigned char> source(kGiB), target(kGiB);
    platform::ScanFileBlocks(path, 4u << 20, [&, at = std::size_t(0)](const unsigned char* data, std::size_t size) mutable {
        std::memcpy(source.data() + at, data, size);
        at += size;
    });
    CCRCChecker checker;
    std::vector<Row> rows = {
        {"memcpy of 1 GiB (memory to memory)",
         [&] {
             std::memcpy(target.data(), source.data(), source.size());
             return std::uint32_t(target[12345]);
         },
         rounds},
        {"GetFileCrc (ISA-L, 1 MiB reads)",
         [&] {
             std::uint32_t crc = 0;
             checker.GetFileCrc(path, crc);
             return crc;
         },
         rounds},
        {"ISA-L over 10 MiB mapped views", [&] { return CrcWithScan(path, platform::ScanFileViews, 10u << 20, Crc32Update); }, rounds},
        {"ISA-L over 4 MiB reads", [&] { return CrcWithScan(path, platform::ScanFileBlocks, 4u << 20, Crc32Update); }, rounds},
        {"ISA-L over 16 MiB reads", [&] { return CrcWithScan(path, platform::ScanFileBlocks, 16u << 20, Crc32Update); }, rounds},
        {"zlib crc32 over 4 MiB reads", [&] { return CrcWithScan(path, platform::ScanFileBlocks, 4u << 20, ZlibFold); }, rounds},
        {"byte-wise table loop over 4 MiB reads", [&] { return CrcWithScan(path, platform::ScanFileBlocks, 4u << 20, Crc32Bytewise); },
         std::max(1, rounds / 2)},
    };
    std::uint32_t expected = 0;
    for (Row& row : rows) {
        std::vector<double> times;
        std::uint32_t crc = 0;
        for (int i = 0; i < row.rounds; ++i) times.push_back(Seconds([&] { crc = row.run(); }));
        row.median = Median(times);
        if (&row == &rows[1]) expected = crc;
        const bool isCrc = &row != &rows[0];
        std::printf("%-42s %7.3f s  %6.2f GB/s%s\n", row.name, row.median, kGiB / row.median / 1e9,
                    isCrc && crc != expected ? "  CRC DIFFERS" : "");
    }
    std::printf("ratio to memcpy: %.2f x\n", rows[0].median / rows[1].median);
    std::printf("ratio to byte-wise: %.2f x\n", rows.back().median / rows[1].median);
    std::printf("ratio to zlib: %.2f x\n", rows[5].median / rows[1].median);
    std::remove(path.c_str());
}

// A list of `count` files, each present in the model folder as the list names it.
std::string MakePresentList(const std::string& model, int count, std::vector<std::string>& paths) {
    std::string answer = "{\"files\":[";
    for (int i = 0; i < count; ++i) {
        const std::string relative = "NAVI/DATA/" + std::to_string(i % 100) + "/part_" + std::to_string(i) + ".dat";
        const std::string content(static_cast<std::size_t>(100 + i % 900), static_cast<char>('a' + i % 26));
        paths.push_back(model + "/" + relative);
        test::WriteFile(paths.back(), content);
        const std::uint32_t crc = Crc32Update(0, content.data(), content.size());
        answer += std::string(i ? "," : "") + "{\"path\":\"" + relative + "\",\"modified_date\":1707868800,\"size\":" +
                  std::to_string(content.size()) + ",\"crc\":" + std::to_string(crc) + "}";
    }
    return answer + "]}";
}

// The check of a list whose files are all present with a valid cache, as the update
// screen runs it (Reset, then the list read and every file judged), beside its floor:
// one stat per file, which a check with a valid cache cannot go below. Measured with
// the trace log off and on (debug_log.txt present), and after a version change.
void ListCheck(int count, int rounds) {
    test::TempDir dir("norvale-crc-bench");
    AppContext* c = GetAppContext();
    CopyText(c->m_downloadPath, dir.path());
    c->m_fileName = "MODEL";
    CopyText(c->m_newMapVersion, "M.1");
    CopyText(c->m_newFirmwareVersion, "F.1");
    CopyText(c->m_selectedDrive, "/media/u/CARD/");
    SetLogFolder(dir.path().c_str());
    std::vector<std::string> paths;
    const std::string answer = MakePresentList(dir.path() + "/MODEL", count, paths);
    CCachedCRCChecker cache;
    CUpdateFileList list(cache);
    auto check = [&] {
        list.Reset();
        list.Parse(answer, true);
    };
    check();  // measures every file once and fills the cache
    cache.Save();
    std::vector<double> floor;
    for (int i = 0; i < rounds; ++i)
        floor.push_back(Seconds([&] {
            for (const std::string& path : paths) (void)platform::StampOf(path);
        }));
    std::printf("%d files: one stat per file (the floor): %.3f s median\n", count, Median(floor));
    for (const bool traceLog : {false, true}) {
        if (traceLog) {
            test::WriteFile(dir.path() + "/debug_log.txt", "");
            OpenTraceLog();
        }
        std::vector<double> times, cpu;
        const std::uint64_t readBefore = FileCrcBytesRead();
        for (int i = 0; i < rounds; ++i)
            times.push_back(Seconds([&] { cpu.push_back(bench::CpuSeconds(check)); }));
        std::printf("%d files, trace log %s: check %.3f s median, %.3f s of processor time, %.1f us a file, "
                    "ratio to the floor %.1f x (%d passed, %llu bytes read)\n",
                    count, traceLog ? "on " : "off", Median(times), Median(cpu), Median(times) / count * 1e6,
                    Median(times) / Median(floor), list.m_completeCount,
                    static_cast<unsigned long long>(FileCrcBytesRead() - readBefore));
        if (traceLog) CloseTraceLog();
    }
    // A new map version with the same files: neither check after it reads a byte.
    CopyText(c->m_newMapVersion, "M.2");
    for (const char* which : {"first", "second"}) {
        const std::uint64_t readBefore = FileCrcBytesRead();
        const double seconds = Seconds(check);
        cache.Save();
        std::printf("%d files, %s check after a version change: %.3f s, %llu bytes read\n", count, which, seconds,
                    static_cast<unsigned long long>(FileCrcBytesRead() - readBefore));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string folder = argc > 2 ? argv[2] : "/tmp";
    // A third argument "list" runs only the list checks (handy while profiling them).
    const bool listOnly = argc > 3 && std::string(argv[3]) == "list";
    if (!listOnly) CrcOfAFile(rounds, folder);
    for (const int count : {10000, 100000}) ListCheck(count, rounds);
    return 0;
}
