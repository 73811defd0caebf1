#pragma once

// The copy worker's events (type, a, b, text), as the update screen receives them.
enum CopyEvent : int {
    kCopyEventBegin = 1,     // copying begins
    kCopyEventEnd = 2,       // copying ended (also when there was nothing to copy)
    kCopyEventNextFile = 3,  // text: the entry's list path
    kCopyEventFileDone = 4,  // a, b: the copy's size (0 failed, 0xFFFFFFFF a good empty file); text: the path
    kCopyEventQuitting = 5,  // stopped because the program is exiting
    kCopyEventBytes = 6,     // a, b: bytes of this file copied so far
    kCopyEventFileSize = 7,  // a, b: the entry's size; text: the path
    kCopyEventVerify = 8,    // a: percent of the read-back done
};
