#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace test {

// A plain TCP connection to "127.0.0.1:port" that sends and reads bytes as a test says,
// to play clients no HTTP library would be: slow, silent, oversized or malformed.
class RawConnection {
public:
    explicit RawConnection(const std::string& hostPort) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(std::atoi(hostPort.substr(hostPort.find(':') + 1).c_str())));
        inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) Close();
    }
    ~RawConnection() { Close(); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool ok() const { return fd_ >= 0; }
    void Close() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }
    // Sends what the peer takes within `ms`; false when it stopped taking or closed.
    bool Send(const std::string& bytes, int ms = 2000) {
        size_t done = 0;
        while (done < bytes.size()) {
            pollfd p{fd_, POLLOUT, 0};
            if (poll(&p, 1, ms) <= 0) return false;
            ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // Reads until the peer closes, `max` bytes arrived or nothing came for `ms`.
    std::string Read(int ms = 3000, size_t max = 1 << 20) {
        std::string out;
        char buffer[65536];
        while (out.size() < max) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0) break;
            ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closedByPeer_ = true;
                break;
            }
            out.append(buffer, static_cast<size_t>(n));
        }
        return out;
    }
    // One answer: the head and a body of its Content-Length.
    std::string ReadAnswer(int ms = 3000) {
        std::string out;
        char c;
        while (out.find("\r\n\r\n") == std::string::npos) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0 || recv(fd_, &c, 1, 0) != 1) return out;
            out += c;
        }
        size_t at = out.find("Content-Length: ");
        size_t length = at == std::string::npos ? 0 : std::strtoull(out.c_str() + at + 16, nullptr, 10);
        std::string body;
        while (body.size() < length) {
            pollfd p{fd_, POLLIN, 0};
            if (poll(&p, 1, ms) <= 0 || recv(fd_, &c, 1, 0) != 1) break;
            body += c;
        }
        return out + body;
    }
    // True once the peer has closed (seen by a read).
    bool ClosedByPeer(int ms = 3000) {
        if (!closedByPeer_) Read(ms);
        return closedByPeer_;
    }

private:
    int fd_ = -1;
    bool closedByPeer_ = false;
};

inline int StatusOf(const std::string& answer) {
    return answer.rfind("HTTP/1.", 0) == 0 && answer.size() > 12 ? std::atoi(answer.c_str() + 9) : 0;
}

}  // namespace test
