#pragma once
#include <cstdint>
#include <string>

// What a Range header asks of a file of `size` bytes. Only one range is served; a
// header that cannot be read, names several ranges or a reversed one is ignored and
// the whole file goes out; an end past the file is cut to it; a range that starts at
// or after the end cannot be satisfied.
struct ByteRange {
    enum Kind { Whole, Part, Unsatisfiable } kind = Whole;
    std::uint64_t first = 0, last = 0;  // with Part: inclusive
};

ByteRange ResolveRange(const std::string& header, std::uint64_t size);
