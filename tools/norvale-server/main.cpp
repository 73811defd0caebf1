// norvale-server: the reference update server. It answers the update client's API
// over HTTP and HTTPS from a data folder, and generates a demo data folder.
#include <openssl/ssl.h>
#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DataStore.h"
#include "DemoData.h"
#include "DemoPatch.h"
#include "Faults.h"
#include "HttpConnection.h"
#include "NorvaleVersion.h"
#include "ReportLog.h"
#include "Routes.h"
#include "ServerLimits.h"
#include "Sessions.h"

namespace {

// Printed by --help and appended to option errors.
const char kUsage[] =
    "Usage:\n"
    "  norvale-server make-demo DIR [--size MB] [--program-version N] [--sign-key KEY]\n"
    "      Writes the demo data folder DIR (default size 64 MB, generated, deterministic).\n"
    "      --sign-key signs the demo patch (down/patch.exe.sig) with the Ed25519 private key\n"
    "      in the PEM file KEY; a missing KEY is generated (public half in KEY.pub).\n"
    "  norvale-server --data DIR [options]\n"
    "      Serves DIR until SIGTERM or SIGINT.\n"
    "\n"
    "Options:\n"
    "  --host ADDR        address to listen on (default 127.0.0.1)\n"
    "  --port N           HTTP port (default 8080; 0 picks a free port)\n"
    "  --tls-port N       also serve HTTPS on port N (0 picks a free port); needs --cert and --key\n"
    "  --cert FILE        server certificate chain (PEM)\n"
    "  --key FILE         private key of the certificate (PEM)\n"
    "  --fault RULE       inject a fault for this run (repeatable), RULE = KIND[=VALUE][@MATCH][*TIMES]:\n"
    "                       drop=N      close the connection after N bytes of the body\n"
    "                       rate=N      send bodies at N bytes per second\n"
    "                       status=N    answer with status N\n"
    "                       page404[=N] answer with a \"404 Not Found\" HTML page (status N, default 404)\n"
    "                       json=malformed|empty|html   spoil JSON answers\n"
    "                       crc, size   wrong CRC / size for list entries whose path contains MATCH\n"
    "                       norange     ignore Range and send the whole file with 200\n"
    "                       delay=MS    wait before answering\n"
    "                       redirect=URL  answer 302 with \"Location: URL\" (URL without @ or *)\n"
    "                     MATCH is searched in the decoded path and query; TIMES limits the uses.\n"
    "  --control          accept fault rules per request: POST /_norvale/faults (one rule a line),\n"
    "                     POST /_norvale/faults/clear (for tests; never on a shared network)\n"
    "  --journal FILE     append every request's raw bytes (hex) to FILE as JSON lines\n"
    "  --log-requests     print one line per request (method, path, status) on standard output\n"
    "  --help             show this text\n"
    "  --version          show the version\n"
    "\n"
    "Connections (a client that is slow or idle holds nothing past these):\n"
    "  --read-timeout S            a request's head and body must arrive within S seconds (default 10)\n"
    "  --write-timeout S           an answer the client takes nothing of for S seconds is dropped (default 20)\n"
    "  --keep-alive-timeout S      an idle kept-alive connection is closed after S seconds (default 5)\n"
    "  --max-connections N         connections served at once, more get 503 (default 2000)\n"
    "  --max-client-connections N  connections of one client address, more get 503 (default 64;\n"
    "                              0: no limit, for use behind a proxy that limits them itself)\n"
    "  Requests: request line 8 KiB (414), head 32 KiB and 100 fields (431), body 8 KiB, result\n"
    "  report 64 KiB (413); a refused request ends its connection.\n"
    "\n"
    "Sessions (tokens are HMAC-signed and carry their expiry, so instances that share the key\n"
    "accept each other's tokens):\n"
    "  --token-key-file FILE       the signing key, at least 32 bytes (default: a random key per run)\n"
    "  --session-idle S            a session unused for S seconds ends (default 3600)\n"
    "  --session-lifetime S        a token is void S seconds after it was issued (default 604800)\n"
    "  --max-sessions N            open sessions at once (default 50000)\n"
    "  --max-client-sessions N     open sessions of one client address (default 100; 0: no limit,\n"
    "                              behind a proxy); past either limit a new session ends the one\n"
    "                              used least recently (of that client, or of anyone)\n"
    "\n"
    "Scaling out:\n"
    "  --accel-redirect PREFIX     hand file downloads to the proxy in front: answer with\n"
    "                              \"X-Accel-Redirect: PREFIX/<path under DIR>\" and no body (nginx:\n"
    "                              an internal location PREFIX/ with alias DIR/; see docs/SERVER.md)\n"
    "\n"
    "Result reports are appended to DIR/reports.jsonl, one line each, written to disk before\n"
    "they are acknowledged.\n"
    "  --reports FOLDER            keep reports.jsonl and its rotated files in FOLDER instead, so\n"
    "                              the data folder can be read-only to the server\n"
    "  --report-max-size MB        rotate reports.jsonl to reports.jsonl.1 past MB megabytes (default 16)\n"
    "  --report-keep N             rotated files kept (default 5)\n";

// tlsPort -1 means no HTTPS; port 0 for either lets the system pick a free port.
struct Options {
    std::string data;
    std::string host = "127.0.0.1";
    int port = 8080;
    int tlsPort = -1;
    std::string cert, key, journal;
    std::vector<FaultRule> faults;
    bool control = false;
    bool logRequests = false;
    ServerLimits limits;
    Sessions::Times sessionTimes;
    Sessions::Limits sessionLimits;
    std::string tokenKeyFile, accelRedirect, reports;
    std::uint64_t reportMaxMb = 16;
    int reportKeep = 5;
};

// The options that take a number: where each goes.
bool SetNumber(Options& options, const std::string& arg, long long n) {
    // Seconds are capped at 86400 before the multiplication by 1000, so the result, at most
    // 86400000, fits in an int. For example, --read-timeout 30 gives 30000.
    auto ms = [n](int& field) { field = static_cast<int>(std::min<long long>(n, 86400) * 1000); };
    if (arg == "--read-timeout") ms(options.limits.readTimeoutMs);
    else if (arg == "--write-timeout") ms(options.limits.writeTimeoutMs);
    else if (arg == "--keep-alive-timeout") ms(options.limits.keepAliveMs);
    else if (arg == "--max-connections") options.limits.maxConnections = static_cast<int>(std::min<long long>(n, 100000));
    else if (arg == "--max-client-connections") options.limits.maxClientConnections = static_cast<int>(std::min<long long>(n, 100000));
    else if (arg == "--session-idle") options.sessionTimes.idleSeconds = n;
    else if (arg == "--session-lifetime") options.sessionTimes.lifetimeSeconds = n;
    else if (arg == "--max-sessions") options.sessionLimits.total = static_cast<size_t>(std::max<long long>(n, 1));
    else if (arg == "--max-client-sessions") options.sessionLimits.perClient = static_cast<size_t>(n);
    else if (arg == "--report-max-size") options.reportMaxMb = static_cast<std::uint64_t>(n);
    else if (arg == "--report-keep") options.reportKeep = static_cast<int>(std::min<long long>(n, 1000));
    else return false;
    return true;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "norvale-server: %s\n", message.c_str());
    return 2;
}

int MakeDemo(int argc, char** argv) {
    // argv[1] is "make-demo", and argv[2] is the folder; options begin at argv[3].
    if (argc < 3) return Fail("make-demo needs a folder\n" + std::string(kUsage));
    std::uint64_t megabytes = 64;
    std::int64_t version = NORVALE_BUILD_NUMBER;
    std::string signKey;
    for (int i = 3; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--size" && i + 1 < argc)
            megabytes = std::strtoull(argv[++i], nullptr, 10);
        else if (arg == "--program-version" && i + 1 < argc)
            version = std::strtoll(argv[++i], nullptr, 10);
        else if (arg == "--sign-key" && i + 1 < argc)
            signKey = argv[++i];
        else
            return Fail("unknown make-demo option " + arg);
    }
    std::string error;
    // The size is passed in bytes: 64 MB gives 67108864. The patch is written into the same folder
    // only after the data succeeds.
    if (!MakeDemoData(argv[2], megabytes * 1024 * 1024, version, error)) return Fail(error);
    if (!WriteDemoPatch(argv[2], signKey, error)) return Fail(error);
    std::printf("norvale-server: demo data written to %s (%llu MB)\n", argv[2], static_cast<unsigned long long>(megabytes));
    return 0;
}

bool ParseOptions(int argc, char** argv, Options& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Advances i past the value so the loop does not read it again; yields nullptr when the
        // option is the last argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--control") {
            options.control = true;
        } else if (arg == "--log-requests") {
            options.logRequests = true;
        } else if (SetNumber(options, arg, 0)) {
            if (!(v = value())) {
                error = arg + " needs a value";
                return false;
            }
            char* end = nullptr;
            long long n = std::strtoll(v, &end, 10);
            // Rejects an empty value, trailing text ("10s") and negatives ("-1").
            if (*v == '\0' || *end != '\0' || n < 0) {
                error = arg + " needs a number of zero or more";
                return false;
            }
            SetNumber(options, arg, n);
        } else if (arg == "--token-key-file" || arg == "--accel-redirect" || arg == "--reports") {
            if (!(v = value())) {
                error = arg + " needs a value";
                return false;
            }
            (arg == "--token-key-file" ? options.tokenKeyFile : arg == "--reports" ? options.reports : options.accelRedirect) = v;
        } else if (arg == "--data" || arg == "--host" || arg == "--port" || arg == "--tls-port" || arg == "--cert" ||
                   arg == "--key" || arg == "--journal" || arg == "--fault") {
            if (!(v = value())) {
                error = arg + " needs a value";
                return false;
            }
            if (arg == "--data") options.data = v;
            if (arg == "--host") options.host = v;
            if (arg == "--port") options.port = std::atoi(v);
            if (arg == "--tls-port") options.tlsPort = std::atoi(v);
            if (arg == "--cert") options.cert = v;
            if (arg == "--key") options.key = v;
            if (arg == "--journal") options.journal = v;
            if (arg == "--fault") {
                auto rule = ParseFaultRule(v);
                if (!rule) {
                    error = std::string("bad fault rule ") + v;
                    return false;
                }
                options.faults.push_back(*rule);
            }
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    // The checks run after the loop, so option order does not matter; only the first failing check
    // is reported.
    if (options.data.empty()) error = "--data DIR is required";
    else if (options.tlsPort >= 0 && (options.cert.empty() || options.key.empty())) error = "--tls-port needs --cert and --key";
    else if (!options.accelRedirect.empty() && options.accelRedirect[0] != '/') error = "--accel-redirect needs a path beginning with /";
    else if (options.limits.maxConnections < 1) error = "--max-connections needs at least 1";
    return error.empty();
}

struct SslCtxDeleter {
    void operator()(SSL_CTX* ctx) const { SSL_CTX_free(ctx); }
};

std::unique_ptr<SSL_CTX, SslCtxDeleter> MakeTlsContext(const Options& options, std::string& error) {
    std::unique_ptr<SSL_CTX, SslCtxDeleter> ctx(SSL_CTX_new(TLS_server_method()));
    // Every failing step gives the same message, and the unique_ptr frees the context on the way
    // out.
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx.get(), options.cert.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx.get(), options.key.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx.get()) != 1) {
        error = "cannot use the certificate " + options.cert + " with the key " + options.key;
        return nullptr;
    }
    // Clients offering only TLS 1.0 or 1.1 are refused.
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    return ctx;
}

// The token key: from the file when one is given (shared by the instances of a fleet).
bool TokenKey(const Options& options, std::string& key, std::string& error) {
    if (options.tokenKeyFile.empty()) {
        // A per-run random key: tokens of this run are refused by other instances and after a
        // restart.
        key = RandomTokenKey();
        return !key.empty();
    }
    key.clear();
    if (std::FILE* file = std::fopen(options.tokenKeyFile.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0 && key.size() < 65536) key.append(buffer, n);
        std::fclose(file);
    }
    // The file's bytes, all of them and including any trailing newline, are the key.
    if (key.size() >= 32) return true;
    error = "the token key file " + options.tokenKeyFile + " is missing or shorter than 32 bytes";
    return false;
}

// Every connection holds a socket: let the process have as many as the system allows.
void RaiseOpenFileLimit() {
    rlimit limit{};
    // The soft limit is raised to the hard limit; nothing is done if the query fails or it is
    // already there, and a failing setrlimit is ignored.
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

// Returns the bound port (the system's pick when 0 was asked), or a value of 0 or less on failure.
int Bind(HttpConnectionServer& server, const Options& options, int port) {
    if (port == 0) port = server.bind_to_any_port(options.host);
    else if (!server.bind_to_port(options.host, port)) port = -1;
    if (port > 0) server.WidenListenQueue(port);
    return port;
}

// Waits until every server's accept loop runs; false after five seconds without.
bool WaitUntilListening(const std::vector<std::unique_ptr<HttpConnectionServer>>& servers) {
    // Polls once a millisecond, 5000 times, so about five seconds.
    for (int waited = 0; waited < 5000; ++waited) {
        if (std::all_of(servers.begin(), servers.end(), [](const auto& server) { return server->is_running(); }))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // --help, --version and make-demo are recognised only as the first argument.
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "--version") == 0) return PrintNorvaleVersion("norvale-server");
    if (argc >= 2 && std::strcmp(argv[1], "make-demo") == 0) return MakeDemo(argc, argv);

    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) return Fail(error + "\n\n" + kUsage);
    DataStore data(options.data);
    // The data folder is checked before any signal, key or thread is set up.
    if (!data.LooksValid(error)) return Fail(error);

    // Signals are taken by this thread only; every other thread inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Blocked before any thread is created, so every thread inherits the mask and sigwait below is
    // the only taker of these signals.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A write to a closed socket then fails with an error instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);

    std::string key;
    if (!TokenKey(options, key, error)) return Fail(error);
    Sessions sessions(key, options.sessionTimes, options.sessionLimits);
    Faults faults;
    for (const FaultRule& rule : options.faults) faults.Add(rule);
    const std::string reportFolder = options.reports.empty() ? options.data : options.reports;
    std::error_code folderError;
    // The report folder must already exist.
    if (!std::filesystem::is_directory(reportFolder, folderError)) return Fail("no report folder " + reportFolder);
    ReportLog reports(reportFolder + "/reports.jsonl", options.reportMaxMb * 1024 * 1024, options.reportKeep);
    // The context refers to locals of main, and these outlive the servers, which are stopped and
    // joined before main returns.
    ServerContext context{data, sessions, faults, reports, options.journal, options.control, options.accelRedirect};
    RaiseOpenFileLimit();
    // The same slots object, built from the limits, is handed to both servers.
    ConnectionSlots slots(options.limits);

    std::unique_ptr<SSL_CTX, SslCtxDeleter> tls;
    // tls is declared before servers, so its context is freed only after the servers that use it
    // are destroyed.
    if (options.tlsPort >= 0 && !(tls = MakeTlsContext(options, error))) return Fail(error);

    std::vector<std::unique_ptr<HttpConnectionServer>> servers;
    // A null SSL_CTX makes the plain HTTP server; secure() tells the two apart below.
    servers.push_back(std::make_unique<HttpConnectionServer>(nullptr, options.limits, slots));
    if (tls) servers.push_back(std::make_unique<HttpConnectionServer>(tls.get(), options.limits, slots));
    std::string line = "norvale-server: listening on";
    for (auto& server : servers) {
        // Routes and the logger are installed before binding and before any listener thread
        // starts.
        InstallRoutes(*server, context);
        if (options.logRequests)
            server->set_logger([](const httplib::Request& req, const httplib::Response& res) {
                std::printf("%s %s %d\n", req.method.c_str(), req.path.c_str(), res.status);
                std::fflush(stdout);
            });
        int wanted = server->secure() ? options.tlsPort : options.port;
        int port = Bind(*server, options, wanted);
        // A bind failure ends the run before any listener thread exists.
        if (port <= 0) return Fail("cannot listen on " + options.host + ":" + std::to_string(wanted));
        line += std::string(" ") + (server->secure() ? "https" : "http") + "://" + options.host + ":" + std::to_string(port);
    }

    std::vector<std::thread> threads;
    // Each lambda holds a reference to a vector element; the vector is not changed after this
    // point.
    for (auto& server : servers) threads.emplace_back([&server] { server->listen_after_bind(); });
    // httplib's stop() does nothing to a server whose accept loop has not begun, so the
    // stop signals (blocked, hence kept pending) are taken only once every loop runs;
    // "listening" is announced only then too.
    if (!WaitUntilListening(servers)) {
        // A listener that never ran cannot be stopped, so its thread cannot be joined.
        Fail("a listener did not start");
        std::fflush(stderr);
        // _Exit skips destructors and joins, since an unstarted listener's thread could never be
        // joined; the status 2 matches Fail.
        std::_Exit(2);
    }
    std::printf("%s (data %s)\n", line.c_str(), options.data.c_str());
    std::fflush(stdout);
    int signal = 0;
    // Blocks until SIGTERM or SIGINT, including one that arrived while the listeners were
    // starting.
    sigwait(&stopSignals, &signal);
    g_serverStopping = true;
    for (auto& server : servers) server->stop();
    // Every loop has been told to stop, so each join returns; the locals are then destroyed after
    // all threads have ended.
    for (auto& thread : threads) thread.join();
    std::printf("norvale-server: stopped\n");
    return 0;
}
