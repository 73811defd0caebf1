#include "platform/SealedProgram.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/UniqueFd.h"

extern char** environ;

// Older kernel headers lack the flag that asks for an executable memory file.
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

namespace platform {
namespace {

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Release() { return std::exchange(fd, -1); }
};

std::string Reason(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// A memory file that can be sealed; kernels that do not know MFD_EXEC make it executable
// on their own, so its mode is narrowed right away.
int MakeMemoryFile() {
    int fd = ::memfd_create("norvale-patch", MFD_CLOEXEC | MFD_ALLOW_SEALING | MFD_EXEC);
    if (fd < 0 && errno == EINVAL) fd = ::memfd_create("norvale-patch", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd >= 0 && ::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Copies everything from `from` to `to`; false when it is more than `maxBytes`.
bool CopyBytes(int from, int to, std::uint64_t maxBytes, std::uint64_t& copied, std::string& error) {
    std::vector<char> buffer(1 << 20);
    copied = 0;
    for (;;) {
        ssize_t n = ::read(from, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return error = Reason("read"), false;
        if (n == 0) return true;
        copied += static_cast<std::uint64_t>(n);
        if (copied > maxBytes) return error = "larger than " + std::to_string(maxBytes) + " bytes", false;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = ::write(to, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w < 0) return error = Reason("write"), false;
            done += w;
        }
    }
}

}  // namespace

// The sealed memory file.
struct SealedProgram::Hold {
    UniqueFd fd;
};

SealedProgram::SealedProgram(std::unique_ptr<Hold> hold, const unsigned char* data, std::size_t size)
    : hold_(std::move(hold)), data_(data), size_(size) {}

bool ReplaceWithPrivateFile(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return false;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

std::unique_ptr<SealedProgram> SealedProgram::Copy(const std::string& path, std::uint64_t maxBytes, std::string& error) {
    Fd source(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (source.fd < 0) return error = Reason("open"), nullptr;
    struct stat st {};
    if (::fstat(source.fd, &st) != 0) return error = Reason("stat"), nullptr;
    if (!S_ISREG(st.st_mode)) return error = "not a regular file", nullptr;
    if (st.st_uid != ::geteuid()) return error = "owned by another user", nullptr;
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes)
        return error = "larger than " + std::to_string(maxBytes) + " bytes", nullptr;

    Fd copy(MakeMemoryFile());
    if (copy.fd < 0) return error = Reason("memfd_create"), nullptr;
    std::uint64_t size = 0;
    if (!CopyBytes(source.fd, copy.fd, maxBytes, size, error)) return nullptr;
    // From here on nobody, this process included, can change the copy.
    if (::fcntl(copy.fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0)
        return error = Reason("seal"), nullptr;
    const unsigned char* data = nullptr;
    if (size > 0) {
        void* map = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, copy.fd, 0);
        if (map == MAP_FAILED) return error = Reason("mmap"), nullptr;
        data = static_cast<const unsigned char*>(map);
    }
    auto hold = std::make_unique<Hold>(Hold{UniqueFd(copy.Release())});
    return std::unique_ptr<SealedProgram>(new SealedProgram(std::move(hold), data, static_cast<std::size_t>(size)));
}

SealedProgram::~SealedProgram() {
    if (data_) ::munmap(const_cast<unsigned char*>(data_), size_);
}

bool SealedProgram::MakeExecutable() { return ::fchmod(hold_->fd.get(), 0700) == 0; }

pid_t SealedProgram::Start(const std::vector<std::string>& args, std::string& error) const {
    // The child reaches the copy through its own descriptor table: the descriptor is
    // kept open across the exec (dup2 onto itself clears close-on-exec in the child only),
    // so a script's interpreter can open it too.
    const int fd = hold_->fd.get();
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd, fd);
    // The program starts with no blocked signals and the usual dispositions, whatever
    // this process set for itself.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, reset;
    sigemptyset(&none);
    sigemptyset(&reset);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&reset, sig);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &reset);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, self.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        error = std::string("posix_spawn: ") + std::strerror(rc);
        return -1;
    }
    return pid;
}

}  // namespace platform
