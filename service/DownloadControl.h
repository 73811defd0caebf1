#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "frame/StopCondition.h"

// The download event callback (code, value a, value b, text or null; service/DownloadEvents.h).
// It runs on the downloading thread.
using DownloadEventSink = std::function<void(int code, std::uint32_t a, std::uint32_t b, const char* text)>;

// What the one who runs a download tells it: when to stop (at once, a request still
// waiting for its answer included), when to pause (at the next block; only the file's
// whole blocks stay) and where its events go.
struct DownloadControl {
    StopCondition stop;                            // by default the program's closing only
    StopCondition pause = StopCondition::Never();  // by default never
    DownloadEventSink events;                      // null drops the events
    // What the file holds, for a reader of its data (a CRC): `dataStarts` when an answer's
    // data begins at `offset` (the file's bytes before it stay), then `blockKept` with
    // every block as it stays in the file, in order. Either may be null.
    std::function<void(std::uint64_t offset)> dataStarts;
    std::function<void(const char* data, std::size_t size)> blockKept;
    // The size the accepted answer announces: its offset plus its Content-Length (just the
    // offset when it names no length), for a progress shown against the whole. May be null.
    std::function<void(std::uint64_t size)> announcedSize;

    void Send(int code, std::uint32_t a, std::uint32_t b, const char* text) const {
        if (events) events(code, a, b, text);
    }
};
