#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/TestSupport.h"

namespace test {

inline std::string ServerBinary() { return std::string(NORVALE_BIN_DIR) + "/norvale-server"; }

// A test CA and server certificates made with the openssl tool, once per test program:
// "server" is signed by the CA that NORVALE_CA_FILE names, "stranger" by another CA.
class TestCertificates {
public:
    static const TestCertificates& Get() {
        static TestCertificates certs;
        return certs;
    }
    std::string caFile, serverCert, serverKey, strangerCert, strangerKey;

private:
    TestCertificates() : dir_("norvale-certs") {
        const std::string d = dir_.path();
        auto run = [](const std::string& command) { RunCommand(command + " >/dev/null 2>&1"); };
        auto makeCa = [&](const std::string& name) {
            run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj '/CN=Norvale " +
                name + " CA' -keyout " + d + "/" + name + "-ca.key -out " + d + "/" + name + "-ca.pem");
        };
        auto makeServer = [&](const std::string& name, const std::string& ca) {
            WriteFile(d + "/ext.cnf", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
            run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj '/CN=127.0.0.1' -keyout " + d +
                "/" + name + ".key -out " + d + "/" + name + ".csr");
            run("openssl x509 -req -days 2 -in " + d + "/" + name + ".csr -CA " + d + "/" + ca + "-ca.pem -CAkey " + d +
                "/" + ca + "-ca.key -CAcreateserial -extfile " + d + "/ext.cnf -out " + d + "/" + name + ".pem");
        };
        makeCa("test");
        makeCa("other");
        makeServer("server", "test");
        makeServer("stranger", "other");
        caFile = d + "/test-ca.pem";
        serverCert = d + "/server.pem";
        serverKey = d + "/server.key";
        strangerCert = d + "/stranger.pem";
        strangerKey = d + "/stranger.key";
        setenv("NORVALE_CA_FILE", caFile.c_str(), 1);
    }
    TempDir dir_;
};

// The demo data made once per test program (small), copied into each server's folder.
inline const std::string& DemoData() {
    static TempDir dir("norvale-demo");
    static bool made = RunCommand(ServerBinary() + " make-demo " + dir.path() + " --size 3 >/dev/null").exitCode == 0;
    (void)made;
    return dir.path();
}

struct ServerOptions {
    std::vector<std::string> args;  // extra arguments (faults, ...)
    bool stranger = false;          // HTTPS with a certificate of an unknown CA
};

// norvale-server on 127.0.0.1 with free HTTP and HTTPS ports, its own copy of the demo
// data, a request journal and the fault control endpoint; stopped with SIGTERM.
class TestServer {
public:
    explicit TestServer(const ServerOptions& options = {}) : data_("norvale-data") {
        const TestCertificates& certs = TestCertificates::Get();
        // Keep the demo files' times, so that every server of a test serves the same
        // "modified_date" whichever second it was started in.
        RunCommand("cp -r --preserve=timestamps " + DemoData() + "/. " + data_.path());
        journal_ = data_.path() + "/journal.jsonl";
        std::vector<std::string> args = {ServerBinary(), "--data", data_.path(), "--port", "0", "--tls-port", "0",
                                         "--cert", options.stranger ? certs.strangerCert : certs.serverCert,
                                         "--key", options.stranger ? certs.strangerKey : certs.serverKey,
                                         "--journal", journal_, "--control"};
        args.insert(args.end(), options.args.begin(), options.args.end());
        int out[2];
        if (pipe(out) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        startLine_ = line;
        http_ = Field(line, "http://");
        https_ = Field(line, "https://");
    }
    ~TestServer() { Stop(); }
    // Sends SIGTERM and returns the wait status of the server process.
    int Stop() {
        int status = -1;
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        return status;
    }
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    const std::string& http() const { return http_; }    // "127.0.0.1:port"
    const std::string& https() const { return https_; }  // "127.0.0.1:port"
    const std::string& data() const { return data_.path(); }
    const std::string& startLine() const { return startLine_; }
    pid_t pid() const { return pid_; }

    // Adds fault rules for the next requests (one rule a line).
    void Fault(const std::string& rules) const {
        RunCommand("curl -s -o /dev/null -X POST --data-binary '" + rules + "' http://" + http_ + "/_norvale/faults");
    }

    // The raw bytes of every request so far.
    std::vector<std::string> Requests() const {
        std::vector<std::string> requests;
        std::string text = ReadFile(journal_);
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            Json::Value line;
            std::istringstream in(text.substr(start, end - start));
            Json::CharReaderBuilder builder;
            std::string errors;
            Json::parseFromStream(builder, in, &line, &errors);
            std::string hex = line["raw_hex"].asString(), raw;
            for (size_t i = 0; i + 1 < hex.size(); i += 2) raw += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
            requests.push_back(raw);
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return requests;
    }
    std::string LastRequest() const {
        auto all = Requests();
        return all.empty() ? std::string() : all.back();
    }

private:
    static std::string Field(const std::string& line, const std::string& scheme) {
        size_t at = line.find(" " + scheme);
        if (at == std::string::npos) return {};
        at += 1 + scheme.size();
        size_t end = line.find(' ', at);
        return line.substr(at, end - at);
    }

    TempDir data_;
    std::string journal_;
    pid_t pid_ = -1;
    std::string startLine_, http_, https_;
};

// A session token of the server: "<40 hex id>.<expiry>.<64 hex HMAC>".
inline bool IsSessionToken(const std::string& token) {
    size_t a = token.find('.'), b = token.rfind('.');
    auto hex = [](const std::string& s) { return s.find_first_not_of("0123456789abcdef") == std::string::npos; };
    return a == 40 && b > a + 1 && token.size() == b + 65 && hex(token.substr(0, a)) && hex(token.substr(b + 1)) &&
           token.find_first_not_of("0123456789", a + 1) == b;
}

// A test suite that shares one server among its tests.
class SharedServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = new TestServer(); }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    static inline TestServer* server_ = nullptr;
};

}  // namespace test
