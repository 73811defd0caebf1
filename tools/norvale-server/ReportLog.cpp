/*
 * Appends one report line at a time under a mutex and syncs it to disk before Append returns true.
 * When an append would push the file past maxBytes_, the numbered older files shift up first and a
 * new file begins.
 */
#include "ReportLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) close(fd);
    }
};

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

void ReportLog::Rotate() {
    // With keep_ 3, ".3" is removed, ".2" becomes ".3", ".1" becomes ".2" and the file becomes
    // ".1"; with keep_ 0 the file is simply removed.
    std::remove((path_ + "." + std::to_string(keep_)).c_str());
    for (int i = keep_ - 1; i >= 1; --i)
        std::rename((path_ + "." + std::to_string(i)).c_str(), (path_ + "." + std::to_string(i + 1)).c_str());
    if (keep_ > 0)
        std::rename(path_.c_str(), (path_ + ".1").c_str());
    else
        std::remove(path_.c_str());
}

bool ReportLog::Append(const std::string& line) {
    std::string text = line + "\n";
    std::lock_guard<std::mutex> lock(mutex_);
    struct stat st {};
    // A missing or empty file is never rotated, so a line longer than maxBytes_ still goes in;
    // maxBytes_ 0 turns rotation off.
    if (maxBytes_ > 0 && stat(path_.c_str(), &st) == 0 && st.st_size > 0 &&
        static_cast<std::uint64_t>(st.st_size) + text.size() > maxBytes_)
        Rotate();
    Fd file{open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0640)};
    return file.fd >= 0 && WriteAll(file.fd, text) && fsync(file.fd) == 0;
}
