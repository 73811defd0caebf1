// Card copy benchmark: a 1 GiB tree of 200 files in 10 folders copied to a card-like
// folder on this disk the way the card road copies (each file through CopyFileWithProgress
// into a FlushQueue, all of them flushed after the loop, then each created folder and the
// target's root synced), against `cp -r` of the same tree followed by `sync`, in the same
// run, alternating, medians. Both sides read the source from the page cache and start
// with the target's disk synced. Then the read-back of the copied tree through
// ReadUncached beside plain reads of the same files from the cache.
//   build/bin/platform_card_copy_bench [rounds] [folder on the disk to measure]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileCopy.h"
#include "tests/BenchSupport.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using bench::Median;
using bench::Seconds;

constexpr std::uint64_t kGiB = 1ULL << 30;
constexpr int kFiles = 200;
constexpr int kFolders = 10;

// Relative paths of the tree's files; sizes from 1 to 10 parts, 1 GiB in all.
std::vector<std::string> MakeTree(const std::string& root) {
    std::vector<std::string> files;
    std::uint64_t parts = 0;
    for (int i = 0; i < kFiles; ++i) parts += i % 10 + 1;
    std::uint64_t written = 0;
    for (int i = 0; i < kFiles; ++i) {
        std::string relative = "F" + std::to_string(i % kFolders) + "/file" + std::to_string(i) + ".dat";
        std::uint64_t size = i + 1 == kFiles ? kGiB - written : kGiB / parts * (i % 10 + 1);
        fs::create_directories(fs::path(root + "/" + relative).parent_path());
        bench::WriteFileOfSize(root + "/" + relative, size);
        written += size;
        files.push_back(relative);
    }
    return files;
}

// The copy the card road makes: folders created, every file copied and handed to the
// flush queue, then the files flushed and the folders synced.
bool CopyTree(const std::string& source, const std::string& target, const std::vector<std::string>& files) {
    std::vector<std::string> created;
    bool ok = fs::create_directory(target);
    platform::FlushQueue flushes([&ok](int) { ok = false; });
    for (const std::string& relative : files) {
        const std::string folder = fs::path(target + "/" + relative).parent_path().string();
        if (fs::create_directory(folder)) created.push_back(folder);
        auto progress = [](std::uint64_t total, std::uint64_t done) {
            return done == total ? platform::CopyAnswer::Quiet : platform::CopyAnswer::Continue;
        };
        platform::UnflushedFile copied;
        ok = platform::CopyFileWithProgress(source + "/" + relative, target + "/" + relative, progress, &copied) ==
                 platform::CopyOutcome::Copied && ok;
        flushes.Add(std::move(copied), 0);
    }
    ok = flushes.FlushAll() && ok;
    for (const std::string& folder : created) ok = platform::SyncFolder(folder) && ok;
    return platform::SyncFolder(target) && ok;
}

bool ReadTree(const std::string& root, const std::vector<std::string>& files, bool uncached) {
    std::vector<char> buffer(1 << 20);
    std::uint64_t sum = 0;
    for (const std::string& relative : files) {
        const std::string path = root + "/" + relative;
        if (uncached) {
            if (!platform::ReadUncached(path, [&](const void* data, std::size_t size) {
                    sum += static_cast<const unsigned char*>(data)[size - 1];
                    return true;
                }))
                return false;
        } else {
            std::ifstream in(path, std::ios::binary);
            while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0)
                sum += static_cast<unsigned char>(buffer[static_cast<std::size_t>(in.gcount()) - 1]);
        }
    }
    return sum != 0;
}

void Clear(const std::string& folder) {
    fs::remove_all(folder);
    std::system("sync");
}

double MiBPerSecond(double seconds) { return kGiB / (1024.0 * 1024.0) / seconds; }

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string base = argc > 2 ? argv[2] : fs::temp_directory_path().string();
    test::TempDir dir(base == fs::temp_directory_path().string() ? "card-copy-bench" : base + "/card-copy-bench");
    const std::string source = dir / "source", card = dir / "card", reference = dir / "cp";
    std::printf("writing the 1 GiB tree of %d files in %s ...\n", kFiles, source.c_str());
    const std::vector<std::string> files = MakeTree(source);
    std::system("sync");

    std::vector<double> ours, cp;
    const std::string cpCommand = "cp -r '" + source + "' '" + reference + "' && sync";
    for (int round = 0; round < rounds; ++round) {
        // Alternate which goes first, so neither always meets a disk still busy with the other.
        for (int turn = 0; turn < 2; ++turn) {
            if ((round + turn) % 2 == 0) {
                bool ok = true;
                ours.push_back(Seconds([&] { ok = CopyTree(source, card, files); }));
                if (!ok) std::printf("our copy failed\n");
                Clear(card);
            } else {
                int code = 0;
                cp.push_back(Seconds([&] { code = std::system(cpCommand.c_str()); }));
                if (code != 0) std::printf("cp failed\n");
                Clear(reference);
            }
        }
    }
    const double oursMedian = Median(ours), cpMedian = Median(cp);
    std::printf("copy of 1 GiB, %d files, with the final flush (median of %d):\n", kFiles, rounds);
    std::printf("  our copy with its flush:           %7.3f s  %7.1f MiB/s\n", oursMedian, MiBPerSecond(oursMedian));
    std::printf("  cp -r + sync:                      %7.3f s  %7.1f MiB/s\n", cpMedian, MiBPerSecond(cpMedian));
    std::printf("ratio to cp: %.2f x\n", cpMedian / oursMedian);

    CopyTree(source, card, files);
    std::vector<double> uncached, cached;
    for (int round = 0; round < rounds; ++round) {
        bool ok = true;
        uncached.push_back(Seconds([&] { ok = ReadTree(card, files, true); }));
        ReadTree(card, files, false);  // bring the tree into the cache for the plain reads
        cached.push_back(Seconds([&] { ok = ReadTree(card, files, false) && ok; }));
        if (!ok) std::printf("read-back failed\n");
    }
    std::printf("read-back of the copied 1 GiB (median of %d):\n", rounds);
    std::printf("  ReadUncached (from the disk):      %7.3f s  %7.1f MiB/s\n", Median(uncached),
                MiBPerSecond(Median(uncached)));
    std::printf("  plain reads from the page cache:   %7.3f s  %7.1f MiB/s\n", Median(cached),
                MiBPerSecond(Median(cached)));
    return 0;
}
