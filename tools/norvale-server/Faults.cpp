/*
 * Holds fault rules parsed from text and hands them out by kind. A rule applies when its match
 * text occurs in the given text. Take uses up one use of the first such rule in insertion order,
 * while Matches only checks. A mutex guards the list.
 */
#include "Faults.h"

#include <cstdlib>

namespace {

const char* const kKinds[] = {"drop", "rate", "status", "page404", "json", "crc", "size", "norange", "delay", "redirect"};

bool KnownKind(const std::string& kind) {
    for (const char* k : kKinds)
        if (kind == k) return true;
    return false;
}

}  // namespace

// Input has the form kind[=value][@match][*times]: "status=503@/updates*2" gives kind "status",
// value "503", match "/updates" and times 2. An unknown kind, or a count that is not a positive
// whole number, yields nullopt.
std::optional<FaultRule> ParseFaultRule(const std::string& text) {
    FaultRule rule;
    std::string rest = text;
    size_t star = rest.rfind('*');
    if (star != std::string::npos) {
        char* end = nullptr;
        long times = std::strtol(rest.c_str() + star + 1, &end, 10);
        if (*end != '\0' || times <= 0) return std::nullopt;
        rule.times = static_cast<int>(times);
        rest.resize(star);
    }
    size_t at = rest.find('@');
    if (at != std::string::npos) {
        rule.match = rest.substr(at + 1);
        rest.resize(at);
    }
    size_t eq = rest.find('=');
    rule.kind = rest.substr(0, eq);
    if (eq != std::string::npos) rule.value = rest.substr(eq + 1);
    if (!KnownKind(rule.kind)) return std::nullopt;
    return rule;
}

void Faults::Add(const FaultRule& rule) {
    std::lock_guard<std::mutex> lock(mutex_);
    rules_.push_back(rule);
}

void Faults::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    rules_.clear();
}

std::optional<FaultRule> Faults::Take(const std::string& kind, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        // An empty match occurs in every text, so such a rule applies to all requests of its kind.
        if (it->kind != kind || text.find(it->match) == std::string::npos) continue;
        FaultRule found = *it;
        // A rule whose times is not positive is never removed; one with a count is erased when the
        // count reaches zero.
        if (it->times > 0 && --it->times == 0) rules_.erase(it);
        return found;
    }
    return std::nullopt;
}

bool Faults::Matches(const std::string& kind, const std::string& text) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const FaultRule& rule : rules_)
        if (rule.kind == kind && text.find(rule.match) != std::string::npos) return true;
    return false;
}
