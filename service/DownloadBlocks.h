#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "service/DownloadControl.h"

// Takes the accepted data of one download as it arrives, cuts it into blocks of
// 20,480 bytes and writes them to the file, raising events 40 and 41 per block.
//
// Writes of single blocks cost the most time of a fast download, so whole blocks are
// held and written together: when kHeldBlocks are held, when the oldest has waited
// 100 ms, and before the download ends. The file holds exactly the blocks whose events were sent:
//
//   a block completes      stop -> held blocks written, stopped
//                          pause -> held blocks written, paused
//                          not-found page in it -> held blocks written, not found
//   held blocks written    a failed write -> 70, paused (disk-full message on ENOSPC,
//                          EDQUOT and EFBIG, the file-size limit)
//   after a block's events stop or pause asked for meanwhile -> file cut after it,
//                          stopped or paused (a pause only when another block follows)
// Blocks held for one write: 80 KiB, which stay in the processor's cache from their
// arrival to their write (larger writes measured slower, UI_HTTP_Downloader.cpp).
inline constexpr std::size_t kHeldBlocks = 4;

class DownloadBlocks {
public:
    // `file` is positioned at `offset`; `fileName` goes with event 41. `control` (its
    // stop, pause and event sink) outlives the blocks.
    DownloadBlocks(const DownloadControl& control, std::FILE* file, std::string path, std::string fileName,
                   std::uint64_t offset);

    void Take(const char* data, size_t size);
    // Between pieces of data: writes blocks that waited long enough; acts on a stop or
    // pause asked for.
    void Poll();
    // The data has ended: the shorter last block is a block too.
    void Finish();
    // The answer goes on past the expected size: what came up to it is written as by
    // Finish, and the download ends as too long.
    void Overflow();

    // Set once the download must end: stopped, paused, not found or too long.
    const std::optional<int>& result() const { return result_; }

private:
    void CompleteBlock(size_t size);
    void WriteHeld(bool requestBefore);
    void SendBlockEvents(std::uint32_t size);
    void CutFile();
    void Stop();
    void Pause();
    void WriteFailed(int error);
    bool StopWanted() const { return control_.stop.StopRequested(); }
    bool PauseWanted() const { return control_.pause.StopRequested(); }

    const DownloadControl& control_;
    std::FILE* file_;
    std::string path_;
    std::string fileName_;
    std::uint64_t total_;    // end of the blocks whose events were sent
    std::uint64_t fileEnd_;  // where the next write lands; beyond total_ only until cut
    std::vector<char> held_;           // checked blocks, then the block being filled
    std::vector<std::uint32_t> sizes_;  // sizes of the checked blocks in held_
    size_t checked_ = 0;                // bytes of held_ in checked blocks
    std::chrono::steady_clock::time_point heldSince_;
    std::optional<int> result_;
};
