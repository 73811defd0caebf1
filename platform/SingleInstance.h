#pragma once
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace platform {

// One running instance per user and settings folder. The first instance listens on an
// abstract Unix socket (on Windows it holds a named mutex and listens on a named pipe); a later one connects, asks it to come forward and learns that
// it must end. The socket lives in the abstract namespace, so nothing is left on disk
// after a crash, and only processes of the same user may talk to it (peer credentials
// are checked on both sides).
//
// A request is one short word ("raise", "close") and a line feed; the holder answers
// with one byte once it has acted on it, and says nothing to a request it refuses.
class SingleInstance {
public:
    enum class Role { Primary, Secondary, Failed };

    // What the holder does after a request it accepted.
    enum class Answer {
        Refuse,   // not for this instance: no answer
        Keep,     // done, keep the name
        Release,  // give the name up before answering, so the asker can take it at once
    };
    using RequestHandler = std::function<Answer(const std::string& word)>;

    // `onRaise` runs on the guard's own listener thread; the caller hands it on to its UI thread.
    SingleInstance(std::string name, std::function<void()> onRaise);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes every request word instead of the raise handler; runs on the listener
    // thread. Set before Bind or Acquire.
    void SetRequestHandler(RequestHandler handler);

    // Binds the name. When another instance already holds it, sends it the raise
    // request and returns Secondary.
    Role Acquire();

    // Binds the name and listens; Secondary when another instance holds it (it is not
    // asked anything). May be called again after Secondary, not after Primary.
    Role Bind();

    // How a request sent to the holder of a name went.
    enum class Delivery {
        Done,      // the holder acted on it
        NoHolder,  // nobody holds the name
        Refused,   // the holder is another user's, or did not answer
    };
    static Delivery Send(const std::string& name, const std::string& word);

    // "NORVALE" scoped to the user and the settings folder in use.
    static std::string DefaultName(const std::string& base);

private:
    void Listen();
#ifdef _WIN32
    // True when the listener must end: the name was released.
    bool Serve(void* pipe);

    std::string name_;
    RequestHandler onRequest_;
    void* mutex_ = nullptr;      // the name itself: a named mutex of the session
    void* stopEvent_ = nullptr;  // set to end the listener
    void* firstPipe_ = nullptr;  // the pipe instance that claimed the pipe's name
#else
    // True when the listener must end: the name was released.
    bool Serve(int client);

    std::string name_;
    RequestHandler onRequest_;
    int listenFd_ = -1;
    int wakeFd_[2] = {-1, -1};
#endif
    std::thread listener_;
};

}  // namespace platform
