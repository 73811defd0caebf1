#pragma once
#include <mutex>
#include <set>
#include <string>

// The open sessions: random tokens handed out by the session call and forgotten when
// the session is deleted. Tokens live in memory only.
class Sessions {
public:
    std::string Open();
    bool IsOpen(const std::string& token) const;
    bool Close(const std::string& token);

private:
    mutable std::mutex mutex_;
    std::set<std::string> tokens_;
};
