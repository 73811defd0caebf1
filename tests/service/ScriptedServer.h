#pragma once
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test {

// A cpp-httplib server on 127.0.0.1 whose answers the test writes itself: the answers
// the reference server never gives (redirects, ranges at another offset, an answer
// that never ends, silence). It keeps every request it saw and can hold answers back
// until the test releases them.
class ScriptedServer {
public:
    ScriptedServer() {
        server_.set_logger([this](const httplib::Request& req, const httplib::Response&) {
            std::lock_guard<std::mutex> lock(mutex_);
            seen_.push_back(req);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ScriptedServer() {
        Release();
        server_.stop();
        thread_.join();
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    httplib::Server& server() { return server_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

    // In a handler: stays silent until Release (or 30 s).
    void Hold() {
        std::unique_lock<std::mutex> lock(holdMutex_);
        holdWake_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(holdMutex_);
        released_ = true;
        holdWake_.notify_all();
    }

    // The requests answered so far; they are noted just after their answer went out, so
    // a test waits for the number it expects (at most two seconds).
    std::vector<httplib::Request> Seen(size_t atLeast = 0) const {
        for (int i = 0; i < 200 && Count() < atLeast; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return SeenNow();
    }
    size_t Count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_.size();
    }
    std::vector<httplib::Request> SeenNow() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<httplib::Request> seen_;
    std::mutex holdMutex_;
    std::condition_variable holdWake_;
    bool released_ = false;
};

// A server that writes raw answers of the test's own, byte for byte, one connection at a
// time: for answers cpp-httplib would mend (it applies ranges by itself).
class RawServer {
public:
    // Gets the request's head, returns the whole answer; the connection is closed after it.
    using Answer = std::function<std::string(const std::string& head)>;

    explicit RawServer(Answer answer) : answer_(std::move(answer)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        listen(listener_, 8);
        thread_ = std::thread([this] { Serve(); });
    }
    ~RawServer() {
        stopping_ = true;
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        thread_.join();
    }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    int requests() const { return requests_; }

private:
    void Serve() {
        while (!stopping_) {
            const int connection = accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = read(connection, buffer, sizeof buffer);
                if (n <= 0) break;
                head.append(buffer, static_cast<size_t>(n));
            }
            ++requests_;
            const std::string answer = answer_(head);
            for (size_t done = 0; done < answer.size();) {
                const ssize_t n = write(connection, answer.data() + done, answer.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            close(connection);
        }
    }

    Answer answer_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> requests_{0};
    std::thread thread_;
};

}  // namespace test
