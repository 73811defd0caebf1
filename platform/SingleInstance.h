#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace platform {

// One running instance per user and settings folder. The first instance listens on an
// abstract Unix socket; a later one connects, asks it to come forward and learns that
// it must end. The socket lives in the abstract namespace, so nothing is left on disk
// after a crash, and only processes of the same user may talk to it (peer credentials
// are checked).
class SingleInstance {
public:
    enum class Role { Primary, Secondary, Failed };

    // `onRaise` runs on the guard's own listener thread; the caller hands it on to its UI thread.
    SingleInstance(std::string name, std::function<void()> onRaise);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Binds the name. When another instance already holds it, sends it the raise
    // request and returns Secondary.
    Role Acquire();

    // "NORVALE" scoped to the user and the settings folder in use.
    static std::string DefaultName(const std::string& base);

private:
    void Listen();

    std::string name_;
    std::function<void()> onRaise_;
    int listenFd_ = -1;
    int wakeFd_[2] = {-1, -1};
    std::thread listener_;
};

}  // namespace platform
