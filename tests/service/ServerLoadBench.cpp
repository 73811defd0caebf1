// Server load benchmark: norvale-server on 127.0.0.1 with many slow card downloads and
// API clients at once, and kept-alive connections against new ones.
//   server_load_bench [downloads=500] [MiB=4] [bytes per second=50000] [api clients=100]
// The first half times the API calls (session opening and model list, a new connection each) on
// the idle server (the reference), then again while every download runs at the given
// rate; every download is checked for size and CRC. The second half times 50 requests on one
// kept-alive connection against 50 requests on new connections. Prints medians, worst
// cases and ratios.
#include <curl/curl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include "tests/service/ServerFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Converts a steady_clock span to milliseconds as a fraction, keeping the part below a
// millisecond.
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A curl write callback that discards the body but reports it all as taken, since a smaller return
// value would make curl abort the transfer.
size_t Ignore(char*, size_t size, size_t n, void*) { return size * n; }

size_t Collect(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// Holds timings from many threads; callers must fill ms under their own lock. Median sorts ms in
// place and, for an even count, takes the upper middle element. Both Median and Worst give 0 when
// nothing was timed.
struct Stats {
    std::vector<double> ms;
    int failed = 0;
    double Median() {
        if (ms.empty()) return 0;
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    }
    double Worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// Opens a session with one POST and picks the token out of the raw JSON text instead of parsing
// it. The offset of 20 is the length of the quoted key plus the " : " and the opening quote that
// the search string matches. On a curl error or a body without that key, it returns empty.
std::string Token(const std::string& base) {
    std::string body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, (base + "/update/v1/server/session").c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "{\"uuid\":\"bench\",\"version\":\"1\"}");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    CURLcode rc = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    size_t at = body.find("\"x-access-token\" : \"");
    if (rc != CURLE_OK || at == std::string::npos) return {};
    at += 20;
    return body.substr(at, body.find('"', at) - at);
}

// One API call on a new connection: true when answered 200 within 10 s.
bool ApiCall(const std::string& url, const std::string& token, const char* post) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // The header list must outlive curl_easy_perform; it is freed only after the transfer.
    curl_slist* headers = curl_slist_append(nullptr, ("x-access-token: " + token).c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (post) curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Ignore);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    long status = 0;
    bool ok = curl_easy_perform(curl) == CURLE_OK &&
              curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return ok;
}

// `clients` threads making API calls until `until` says stop (at least `minimum` rounds each).
Stats RunApiClients(const std::string& base, int clients, int minimum, const std::atomic<bool>& until) {
    Stats stats;
    std::mutex mutex;
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            // Staggers the start of each client by up to 300 ms, so they do not all connect at
            // once; client 50, for example, waits 350 % 300 = 50 ms.
            std::this_thread::sleep_for(std::chrono::milliseconds(c * 7 % 300));
            // Each thread makes at least minimum rounds and then keeps going until until turns
            // true. With until already true, 100 clients and a minimum of 6 make exactly 600
            // calls.
            for (int round = 0; round < minimum || !until; ++round) {
                bool session = round % 2 == 0;
                auto start = Clock::now();
                // Even rounds time opening a session alone. Odd rounds time opening a session and
                // then listing models, so their figure covers two requests.
                bool ok = session ? !Token(base).empty()
                                  : ApiCall(base + "/update/v1/model/list", Token(base), nullptr);
                double ms = Ms(Clock::now() - start);
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    stats.ms.push_back(ms);
                    stats.failed += !ok;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        });
    }
    for (auto& t : threads) t.join();
    return stats;
}

// A card download over a slow line: it takes the data no faster than `rate` on average
// (pausing the transfer when ahead; curl's own limit lets bursts through on loopback),
// through a small receive buffer, so the server's side waits as it would on a real line.
struct Download {
    CURL* curl = nullptr;
    std::uint64_t bytes = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    long rate = 0;
    Clock::time_point start = Clock::now();
    bool paused = false;
    // The transfer is ahead when it has received more bytes than rate allows for the time since
    // start. At 50000 B/s and 2 s elapsed, 100000 bytes are allowed, so 100001 bytes would pause
    // it.
    bool Ahead() const { return bytes > static_cast<std::uint64_t>(Ms(Clock::now() - start) / 1000 * rate); }
};

// Returning CURL_WRITEFUNC_PAUSE makes libcurl keep this chunk and hand it over again after the
// transfer is unpaused. For that reason the bytes and the CRC are counted only when the chunk is
// accepted.
size_t Checksum(char* data, size_t size, size_t n, void* out) {
    auto* d = static_cast<Download*>(out);
    if (d->Ahead()) {
        d->paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    d->crc = crc32(d->crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size * n));
    d->bytes += size * n;
    return size * n;
}

// Shrinks the kernel's receive buffer, so the server's send buffer fills while the client is
// paused instead of the whole file piling up on the client side.
int SmallReceiveBuffer(void*, curl_socket_t fd, curlsocktype) {
    int size = 64 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    return CURL_SOCKOPT_OK;
}

// All downloads at once on one curl multi handle; returns how many arrived whole and equal.
int RunDownloads(const std::string& url, const std::string& token, int count, long rate, std::uint64_t size,
                 uLong expectedCrc, double& seconds) {
    CURLM* multi = curl_multi_init();
    // Each handle's write data points into this vector, so the vector must not be resized once the
    // handles are registered.
    std::vector<Download> downloads(static_cast<size_t>(count));
    curl_slist* headers = curl_slist_append(nullptr, ("x-access-token: " + token).c_str());
    // An open-ended Range asks for the whole file as a partial answer, which is why anything but
    // status 206 is counted as a failure below.
    headers = curl_slist_append(headers, "Range: bytes=0-");
    for (Download& d : downloads) {
        d.curl = curl_easy_init();
        curl_easy_setopt(d.curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(d.curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(d.curl, CURLOPT_WRITEFUNCTION, Checksum);
        curl_easy_setopt(d.curl, CURLOPT_WRITEDATA, &d);
        curl_easy_setopt(d.curl, CURLOPT_SOCKOPTFUNCTION, SmallReceiveBuffer);
        curl_easy_setopt(d.curl, CURLOPT_BUFFERSIZE, 16384L);
        d.rate = rate;
        curl_multi_add_handle(multi, d.curl);
    }
    auto start = Clock::now();
    int running = 1;
    while (running) {
        curl_multi_perform(multi, &running);
        // The 20 ms wait caps how long a paused transfer stays paused after it falls back under
        // its rate.
        if (running) curl_multi_poll(multi, nullptr, 0, 20, nullptr);
        for (Download& d : downloads) {
            // Paused transfers are resumed only here, once they are no longer ahead of their rate.
            if (d.paused && !d.Ahead()) {
                d.paused = false;
                curl_easy_pause(d.curl, CURLPAUSE_CONT);
            }
        }
    }
    seconds = Ms(Clock::now() - start) / 1000;
    int good = 0;
    std::map<std::string, int> failures;
    CURLMsg* message;
    int left = 0;
    while ((message = curl_multi_info_read(multi, &left)))
        if (message->msg == CURLMSG_DONE && message->data.result != CURLE_OK)
            ++failures[curl_easy_strerror(message->data.result)];
    for (Download& d : downloads) {
        // A download counts as good only when its byte count and CRC both match the whole file.
        good += d.bytes == size && d.crc == expectedCrc;
        long status = 0;
        curl_easy_getinfo(d.curl, CURLINFO_RESPONSE_CODE, &status);
        if (status != 206) ++failures["status " + std::to_string(status)];
        curl_multi_remove_handle(multi, d.curl);
        curl_easy_cleanup(d.curl);
    }
    curl_slist_free_all(headers);
    curl_multi_cleanup(multi);
    for (const auto& [what, times] : failures) std::printf("  download failures: %d x %s\n", times, what.c_str());
    return good;
}

// 50 requests on one connection (reuse) or each on a new one; milliseconds in all.
double FiftyRequests(const std::string& url, bool reuse) {
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Ignore);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // With reuse forbidden, curl closes the connection after each transfer, so every one of the 50
    // requests opens a new connection.
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, reuse ? 0L : 1L);
    auto start = Clock::now();
    for (int i = 0; i < 50; ++i) curl_easy_perform(curl);
    double ms = Ms(Clock::now() - start);
    curl_easy_cleanup(curl);
    return ms;
}

long PeakKiB(pid_t pid) {
    std::string status = test::ReadFile("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("VmHWM:");
    // VmHWM is the process's peak resident memory in kB. atol skips the spaces after the label.
    // The function gives -1 when the process or the field is gone.
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
}

}  // namespace

int main(int argc, char** argv) {
    int downloads = argc > 1 ? std::atoi(argv[1]) : 500;
    std::uint64_t size = (argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 4) << 20;
    long rate = argc > 3 ? std::atol(argv[3]) : 50000;
    int clients = argc > 4 ? std::atoi(argv[4]) : 100;
    // Raises the soft limit on open files to the hard limit, because each download and each client
    // connection holds a descriptor and the defaults add up to several hundred.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    // curl_global_init must come before any thread uses curl.
    curl_global_init(CURL_GLOBAL_DEFAULT);

    test::TestServer server({{"--max-client-connections", "0", "--max-client-sessions", "0"}});
    std::string base = "http://" + server.http();
    std::string content(size, '\0');
    // Fills the file with a pattern that varies with position, so a misplaced or repeated chunk
    // changes the CRC. Only the CRC is kept for checking the downloads.
    for (std::uint64_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 2654435761u >> 13);
    test::WriteFile(server.data() + "/updates/236/map/bench.dat", content);
    uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(size));
    content.clear();
    std::string token = Token(base);
    if (token.empty()) {
        std::fprintf(stderr, "server_load_bench: no session\n");
        return 1;
    }

    std::printf("server: one thread per connection\n");
    std::atomic<bool> done{true};
    // With done already true, each client makes exactly its 6 rounds against the idle server.
    Stats idle = RunApiClients(base, clients, 6, done);
    std::printf("API calls, idle server:        %zu calls, median %.1f ms, worst %.1f ms, %d failed\n", idle.ms.size(),
                idle.Median(), idle.Worst(), idle.failed);

    done = false;
    double seconds = 0;
    int good = 0;
    // The downloads run on their own thread and set done only when all of them have ended, which
    // is what stops the loaded API clients.
    std::thread loader([&] {
        good = RunDownloads(base + "/update/v1/updates/236/map/files/downloads?path=bench.dat", token, downloads, rate,
                            size, crc, seconds);
        done = true;
    });
    // The two-second head start lets the downloads get going before the loaded API timings begin.
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the downloads are all under way
    Stats loaded = RunApiClients(base, clients, 6, done);
    loader.join();
    std::printf("API calls, %d downloads:     %zu calls, median %.1f ms, worst %.1f ms, %d failed (%s)\n", downloads,
                loaded.ms.size(), loaded.Median(), loaded.Worst(), loaded.failed,
                loaded.Worst() <= 1000 && loaded.failed == 0 ? "every call within 1 s" : "SLOWER THAN 1 s");
    std::printf("  ratio of medians loaded/idle: %.2f\n", idle.Median() > 0 ? loaded.Median() / idle.Median() : 0.0);
    std::printf("downloads: %d of %d whole and byte-identical (%llu MiB at %ld B/s each), %.1f s\n", good, downloads,
                static_cast<unsigned long long>(size >> 20), rate, seconds);
    std::printf("server peak memory: %ld MiB\n", PeakKiB(server.pid()) / 1024);

    std::vector<double> kept, fresh;
    // Seven rounds each give the sorted vectors an odd count, so element 3 is the true median.
    for (int round = 0; round < 7; ++round) {
        kept.push_back(FiftyRequests(base + "/guide/update_car.html", true));
        fresh.push_back(FiftyRequests(base + "/guide/update_car.html", false));
    }
    std::sort(kept.begin(), kept.end());
    std::sort(fresh.begin(), fresh.end());
    std::printf("50 requests, one kept-alive connection: median %.1f ms; 50 new connections: median %.1f ms; "
                "ratio %.2f (target at most 1)\n",
                kept[3], fresh[3], kept[3] / fresh[3]);
    curl_global_cleanup();
    // The exit status is nonzero if any download was incomplete or altered, or if any API call
    // under load failed.
    return good == downloads && loaded.failed == 0 ? 0 : 1;
}
