// How fast norvale-server sends a file, beside nginx sending the same file, both to the
// curl tool on 127.0.0.1 (output to /dev/null), in the same run: three rounds of three
// downloads each, the servers' order alternating, medians per round and the ratio of
// the throughputs. Also norvale-server over TLS, for the record.
//   build/bin/server_file_bench [MiB] [rounds]
#include <filesystem>
#include <string>
#include <vector>

#include "service/ServerAnswers.h"
#include "tests/BenchSupport.h"
#include "tests/service/NginxProcess.h"
#include "tests/service/ServerFixture.h"

namespace {

// Builds a minimal nginx configuration that runs in the foreground as one process and keeps its
// pid file and every temporary directory under dir. Its document root is the server's data folder,
// so "/" plus the relative path names the same file on disk that the server sends. Access logging
// is off and sendfile is on, so that nginx takes its direct kernel path.
std::string NginxConfig(const std::string& dir, int port, const std::string& data) {
    return "daemon off;\nmaster_process off;\npid " + dir + "/nginx.pid;\nevents { worker_connections 64; }\n"
           "http {\n  access_log off;\n  sendfile on;\n"
           "  client_body_temp_path " + dir + "/body;\n  proxy_temp_path " + dir + "/proxy;\n"
           "  fastcgi_temp_path " + dir + "/fastcgi;\n  uwsgi_temp_path " + dir + "/uwsgi;\n  scgi_temp_path " + dir + "/scgi;\n"
           "  server {\n    listen 127.0.0.1:" + std::to_string(port) + ";\n"
           "    location / {\n      root " + data + ";\n      default_type application/octet-stream;\n    }\n"
           "  }\n}\n";
}

// Seconds of one download with the curl tool; negative when it failed.
double Fetch(const std::string& curlArgs) {
    double seconds = 0;
    int code = 0;
    // The -f flag makes curl exit non-zero on an HTTP error status, so a fast error page is never
    // counted as a download.
    seconds = bench::Seconds([&] { code = test::RunCommand("curl -s -f -o /dev/null " + curlArgs).exitCode; });
    // The -1 is what main checks for after each round, before any median is taken.
    return code == 0 ? seconds : -1;
}

}  // namespace

int main(int argc, char** argv) {
    // The size is in MiB and is shifted left by 20 to get bytes, so the default of 1024 writes a 1
    // GiB file.
    const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string nginx = test::NginxBinary();
    if (nginx.empty()) {
        std::fprintf(stderr, "server_file_bench: no nginx (scripts/install-deps installs it)\n");
        return 1;
    }
    test::TestServer server;
    const std::string relative = "updates/236/map/bench.dat";
    // The file lives inside the server's own data folder, and nginx is later rooted at that same
    // folder, so both servers read identical bytes.
    bench::WriteFileOfSize(server.data() + "/" + relative, mib << 20);
    const std::string token = ParseSessionToken(
        test::RunCommand("curl -s -d '{\"uuid\":\"bench\"}' http://" + server.http() + "/update/v1/server/session").output);
    // With an empty token the download endpoint could not be reached, so there is nothing worth
    // timing.
    if (token.empty()) {
        std::fprintf(stderr, "server_file_bench: no session\n");
        return 1;
    }
    const int port = test::FreePort();
    // Resolves the data folder to an absolute path for nginx's root directive; it must exist by
    // now, because the file was just written into it.
    const std::string data = std::filesystem::canonical(server.data()).string();
    test::Nginx front(nginx, [&](const std::string& dir) { return NginxConfig(dir, port, data); });
    // Downloads may start only once nginx accepts connections on its port; otherwise nginx's error
    // log is printed to explain why it did not start.
    if (!front.WaitReady("127.0.0.1:" + std::to_string(port))) {
        std::fprintf(stderr, "server_file_bench: nginx did not start\n%s", front.ErrorLog().c_str());
        return 1;
    }
    const std::string path = "/update/v1/updates/236/map/files/downloads?path=bench.dat";
    const std::string ours = "-H 'x-access-token: " + token + "' 'http://" + server.http() + path + "'";
    const std::string oursTls = "--cacert " + test::TestCertificates::Get().caFile + " -H 'x-access-token: " + token +
                                "' 'https://" + server.https() + path + "'";
    const std::string theirs = "'http://127.0.0.1:" + std::to_string(port) + "/" + relative + "'";
    // Warm the page cache, so that every download reads the file from memory.
    Fetch(theirs);

    std::printf("%llu MiB to the curl tool on 127.0.0.1, %d rounds of 3 (medians per round)\n",
                static_cast<unsigned long long>(mib), rounds);
    const double size = static_cast<double>(mib);
    for (int round = 0; round < rounds; ++round) {
        std::vector<double> n, x, t;
        for (int i = 0; i < 3; ++i) {
            // Alternates which server goes first, so that any advantage of going first is spread
            // out. Round 0 gives the order ours, nginx, ours; round 1 gives nginx, ours, nginx.
            // The TLS download always comes last.
            bool nginxFirst = (round + i) % 2 == 1;
            if (nginxFirst) x.push_back(Fetch(theirs));
            n.push_back(Fetch(ours));
            if (!nginxFirst) x.push_back(Fetch(theirs));
            t.push_back(Fetch(oursTls));
        }
        // Any failed download stops the run before the medians, because its -1 would otherwise
        // skew them.
        for (const auto* v : {&n, &x, &t})
            for (double s : *v)
                if (s < 0) {
                    std::fprintf(stderr, "server_file_bench: a download failed\n");
                    return 1;
                }
        // The throughput is MiB divided by the median seconds; for example, 1024 MiB in 0.5 s
        // gives 2048 MiB/s. A ratio above 1 means this server was faster than nginx.
        const double ourRate = size / bench::Median(n), theirRate = size / bench::Median(x);
        std::printf("  round %d: norvale-server %.0f MiB/s, nginx %.0f MiB/s, ratio %.2f; norvale-server TLS %.0f MiB/s\n",
                    round + 1, ourRate, theirRate, ourRate / theirRate, size / bench::Median(t));
    }
    return 0;
}
