#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Fault injection for tests. A rule is written "KIND[=VALUE][@MATCH][*TIMES]":
//   drop=N        close the connection after N bytes of the answer's body
//   rate=N        send the answer's body at N bytes per second
//   status=N      answer with status N (a short JSON body)
//   page404[=N]   answer with an HTML "404 Not Found" page, status N (default 404)
//   json=KIND     JSON answers: "malformed" (cut in half), "empty" (no body), "html"
//   crc, size     file lists: the entries whose path contains MATCH get a wrong CRC / size
//   norange       ignore Range: answer 200 with the whole file
//   delay=MS      wait MS milliseconds before answering
//   redirect=URL  answer "302 Found" with "Location: URL" (URL holds no "@" or "*")
// MATCH is searched in the request's decoded path and query (for crc and size: in the
// entry's path); no MATCH matches everything. TIMES limits how often the rule fires.
struct FaultRule {
    std::string kind;
    std::string value;
    std::string match;
    int times = -1;  // -1: unlimited
};

std::optional<FaultRule> ParseFaultRule(const std::string& text);

class Faults {
public:
    void Add(const FaultRule& rule);
    void Clear();
    // The first rule of the kind that matches the text; counts one use of it.
    std::optional<FaultRule> Take(const std::string& kind, const std::string& text);
    // True when a rule of the kind matches the text (does not count a use).
    bool Matches(const std::string& kind, const std::string& text) const;

private:
    mutable std::mutex mutex_;
    std::vector<FaultRule> rules_;
};
