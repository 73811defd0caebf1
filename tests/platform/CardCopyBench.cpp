// Card copy benchmark: trees copied to a card-like folder on this disk the way the card
// road copies (every file through CardWriter, then one Flush of the card), against
// `cp -r` of the same tree followed by `sync`, in the same run, alternating which goes
// first, medians. Both sides read the source from the page cache and start with the
// target's disk synced. The trees: 20,000 files of 4 KiB in folders of 200, 200 files of
// 5 MiB in 10 folders, and (with "all") 1 GiB in 200 files of 1 to 10 parts. Then the
// read-back of the last tree through ReadBack beside plain reads from the cache.
//   build/bin/platform_card_copy_bench [rounds] [folder on the disk to measure] [all]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/CardWriter.h"
#include "tests/BenchSupport.h"
#include "tests/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using bench::Median;
using bench::Seconds;

constexpr std::uint64_t kGiB = 1ull << 30;
constexpr std::uint64_t kMiB = 1ull << 20;

struct Tree {
    std::string name;
    std::vector<std::string> files;  // relative paths
    std::vector<std::uint64_t> sizes;
    std::uint64_t bytes = 0;
};

// Files of one size; `perFolder` of them in each folder, named in their folder's order.
Tree MakeEvenTree(const std::string& root, const std::string& name, int count, std::uint64_t size, int perFolder) {
    Tree tree{name, {}, {}, 0};
    std::string content(size, '\0');
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 131 + i / 4096);
    for (int i = 0; i < count; ++i) {
        const std::string relative = "F" + std::to_string(i / perFolder) + "/file" + std::to_string(i) + ".dat";
        fs::create_directories(fs::path(root + "/" + relative).parent_path());
        std::memcpy(content.data(), &i, sizeof i);  // no two files alike
        std::ofstream(root + "/" + relative, std::ios::binary).write(content.data(), static_cast<std::streamsize>(size));
        tree.files.push_back(relative);
        tree.sizes.push_back(size);
        tree.bytes += size;
    }
    return tree;
}

// 1 GiB in 200 files of 1 to 10 parts in 10 folders.
Tree MakeGiBTree(const std::string& root) {
    Tree tree{"1 GiB in 200 files of 1 to 10 parts", {}, {}, kGiB};
    constexpr int kFiles = 200;
    std::uint64_t parts = 0;
    for (int i = 0; i < kFiles; ++i) parts += i % 10 + 1;
    std::uint64_t written = 0;
    for (int i = 0; i < kFiles; ++i) {
        std::string relative = "F" + std::to_string(i % 10) + "/file" + std::to_string(i) + ".dat";
        std::uint64_t size = i + 1 == kFiles ? kGiB - written : kGiB / parts * (i % 10 + 1);
        fs::create_directories(fs::path(root + "/" + relative).parent_path());
        bench::WriteFileOfSize(root + "/" + relative, size);
        written += size;
        tree.files.push_back(relative);
        tree.sizes.push_back(size);
    }
    return tree;
}

// The copy the card road makes: every file through the card writer, then one flush.
bool CopyTree(const std::string& source, const std::string& target, const Tree& tree) {
    bool ok = fs::create_directory(target);
    platform::CardWriter card(target);
    auto progress = [](std::uint64_t total, std::uint64_t done) {
        return done == total ? platform::CopyAnswer::Quiet : platform::CopyAnswer::Continue;
    };
    for (std::size_t i = 0; i < tree.files.size(); ++i) {
        platform::CardCopy copied;
        const std::string& relative = tree.files[i];
        ok = card.Copy(source + "/" + relative, relative, progress, tree.sizes[i], copied) ==
                 platform::CopyOutcome::Copied &&
             ok;
    }
    return card.Flush() && ok;
}

bool ReadTree(const std::string& root, const std::vector<std::string>& files, bool uncached) {
    std::vector<char> buffer(1 << 20);
    std::uint64_t sum = 0;
    platform::CardWriter card(root);
    for (const std::string& relative : files) {
        const std::string path = root + "/" + relative;
        if (uncached) {
            if (!card.ReadBack(relative, [&](const void* data, std::size_t size) {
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

double MiBPerSecond(std::uint64_t bytes, double seconds) { return static_cast<double>(bytes) / kMiB / seconds; }

// Our copy and cp's, alternating, `rounds` times each; prints the medians and the ratio.
void CompareCopies(const std::string& source, const std::string& card, const std::string& reference, const Tree& tree,
                   int rounds) {
    std::vector<double> ours, cp;
    const std::string cpCommand = "cp -r '" + source + "' '" + reference + "' && sync";
    std::system("sync");
    for (int round = 0; round < rounds; ++round) {
        // Alternate which goes first, so neither always meets a disk still busy with the other.
        for (int turn = 0; turn < 2; ++turn) {
            if ((round + turn) % 2 == 0) {
                bool ok = true;
                ours.push_back(Seconds([&] { ok = CopyTree(source, card, tree); }));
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
    std::printf("copy of %s, with the final flush (median of %d):\n", tree.name.c_str(), rounds);
    std::printf("  our copy with its flush:           %7.3f s  %7.1f MiB/s\n", oursMedian,
                MiBPerSecond(tree.bytes, oursMedian));
    std::printf("  cp -r + sync:                      %7.3f s  %7.1f MiB/s\n", cpMedian, MiBPerSecond(tree.bytes, cpMedian));
    std::printf("ratio to cp: %.2f x\n", cpMedian / oursMedian);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::string base = argc > 2 ? argv[2] : fs::temp_directory_path().string();
    const bool all = argc > 3 && std::string(argv[3]) == "all";
    test::TempDir dir(base == fs::temp_directory_path().string() ? "card-copy-bench" : base + "/card-copy-bench");
    const std::string card = dir / "card", reference = dir / "cp";
    std::vector<std::pair<std::string, Tree>> trees;
    std::printf("writing the trees in %s ...\n", dir.path().c_str());
    trees.emplace_back(dir / "small", MakeEvenTree(dir / "small", "20,000 files of 4 KiB", 20000, 4096, 200));
    trees.emplace_back(dir / "large", MakeEvenTree(dir / "large", "200 files of 5 MiB", 200, 5 * kMiB, 20));
    if (all) trees.emplace_back(dir / "gib", MakeGiBTree(dir / "gib"));
    for (const auto& [source, tree] : trees) CompareCopies(source, card, reference, tree, rounds);

    const auto& [source, tree] = trees.back();
    CopyTree(source, card, tree);
    std::vector<double> uncached, cached;
    for (int round = 0; round < rounds; ++round) {
        bool ok = true;
        uncached.push_back(Seconds([&] { ok = ReadTree(card, tree.files, true); }));
        ReadTree(card, tree.files, false);  // bring the tree into the cache for the plain reads
        cached.push_back(Seconds([&] { ok = ReadTree(card, tree.files, false) && ok; }));
        if (!ok) std::printf("read-back failed\n");
    }
    std::printf("read-back of the copied %s (median of %d):\n", tree.name.c_str(), rounds);
    std::printf("  ReadBack (from the disk):          %7.3f s  %7.1f MiB/s\n", Median(uncached),
                MiBPerSecond(tree.bytes, Median(uncached)));
    std::printf("  plain reads from the page cache:   %7.3f s  %7.1f MiB/s\n", Median(cached),
                MiBPerSecond(tree.bytes, Median(cached)));
    return 0;
}
