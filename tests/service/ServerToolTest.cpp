/*
 * Runs the built server binary as a child process to check its command line, its demo-data
 * generator and how it stops on SIGTERM. Command-line cases go through test::RunCommand with shell
 * redirections and look only at exit codes: 0 for help, 2 for each refused argument. The demo test
 * builds two trees with the same size and compares their listings of names, sizes, modification
 * times and checksums. The signal tests start the server through test::TestServer or through a raw
 * fork and exec with a stdout pipe, send SIGTERM at different points of the start, and require an
 * end within a second.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include "tests/service/ServerFixture.h"

namespace {

TEST(ServerTool, HelpAndBadArguments) {
    test::CommandResult help = test::RunCommand(test::ServerBinary() + " --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("make-demo DIR"), std::string::npos);
    EXPECT_NE(help.output.find("--fault RULE"), std::string::npos);
    // An unknown option, a data folder that does not exist and an unreadable fault rule each end
    // with code 2; stderr is discarded so only the code counts.
    EXPECT_EQ(test::RunCommand(test::ServerBinary() + " --bogus 2>/dev/null").exitCode, 2);
    EXPECT_EQ(test::RunCommand(test::ServerBinary() + " --data /nonexistent/x 2>/dev/null").exitCode, 2);
    EXPECT_EQ(test::RunCommand(test::ServerBinary() + " --data . --fault explode 2>/dev/null").exitCode, 2);
    // Each tuning option must show up in the help text; streaming the option into the failure
    // names the one that is missing.
    for (const char* option : {"--read-timeout", "--write-timeout", "--keep-alive-timeout", "--max-connections",
                               "--max-client-connections", "--token-key-file", "--session-idle", "--session-lifetime",
                               "--accel-redirect", "--report-max-size", "--report-keep"})
        EXPECT_NE(help.output.find(option), std::string::npos) << option;
    test::TempDir dir("norvale-tool");
    // A nine-byte key file must be refused like a key path that does not exist.
    test::WriteFile(dir / "short.key", "too short");
    // Each bad value is appended to an otherwise valid command line over the demo data, so code 2
    // can only come from that one option.
    for (const std::string& bad : {std::string("--read-timeout soon"), std::string("--max-connections 0"),
                                   std::string("--accel-redirect files"), "--token-key-file " + (dir / "short.key"),
                                   std::string("--token-key-file /nonexistent/key")})
        EXPECT_EQ(test::RunCommand(test::ServerBinary() + " --data " + test::DemoData() + " " + bad + " 2>/dev/null").exitCode, 2)
            << bad;
}

TEST(ServerTool, DemoDataIsDeterministicAndComplete) {
    test::TempDir a("demo-a"), b("demo-b");
    ASSERT_EQ(test::RunCommand(test::ServerBinary() + " make-demo " + a.path() + " --size 2 >/dev/null").exitCode, 0);
    ASSERT_EQ(test::RunCommand(test::ServerBinary() + " make-demo " + b.path() + " --size 2 >/dev/null").exitCode, 0);
    // Three sorted views are joined: every file with its size, the %T@ modification time of files
    // under the map and firmware folders of updates, and an md5sum of every file. Sorting removes
    // directory order, so equal strings mean equal trees.
    auto listing = [](const std::string& dir) {
        return test::RunCommand("cd " + dir + " && find . -type f -printf '%p %s\\n' | sort && "
                                "find updates \\( -path '*/map/*' -o -path '*/firmware/*' \\) -type f -printf '%p %T@\\n' | sort && find . -type f | sort | xargs -d '\\n' md5sum")
            .output;
    };
    std::string la = listing(a.path());
    EXPECT_TRUE(la == listing(b.path()));  // same names, sizes, times and bytes
    std::string count = test::RunCommand("cd " + a.path() + " && find updates -type f | wc -l").output;
    // With --size 2 the tree must hold more than 300 update files.
    EXPECT_GT(std::stoi(count), 300);
    std::string total = test::RunCommand("cd " + a.path() + " && find updates images -type f -printf '%s\\n' | "
                                         "awk '{s+=$1} END {print s}'").output;
    // The test expects the files under updates and images to sum to within 64 KiB of 2 * 1024 *
    // 1024 = 2097152 bytes.
    EXPECT_NEAR(std::stod(total), 2.0 * 1024 * 1024, 64 * 1024);
    for (const char* key : {"TF_H_dravon_telewave", "TF_M_dravon", "RW_H_altair_telewave", "RWKE_M_altair", "TD_M_corvo",
                            "MLRB_M_elmira_electric", "MLTN_M_elmira", "TB_M_brava_24V", "TB_M_brava_12V"})
        EXPECT_NE(la.find(std::string("./images/") + key + ".png"), std::string::npos) << key;
    EXPECT_NE(la.find("./guide/update_car.html"), std::string::npos);
    EXPECT_NE(la.find("./updates/236/map/NAVI/VX/DATA/KOR/map_version.set"), std::string::npos);
}

TEST(ServerTool, AnnouncesItsAddressAndStopsCleanlyOnSigterm) {
    auto server = std::make_unique<test::TestServer>();
    // rfind from position 0 returns 0 only when the start line begins with that prefix.
    EXPECT_EQ(server->startLine().rfind("norvale-server: listening on http://127.0.0.1:", 0), 0u) << server->startLine();
    EXPECT_FALSE(server->https().empty());
    // A long, slow answer in flight does not hold up the stop.
    test::RunCommand("(curl -s -o /dev/null http://" + server->http() + "/images/TD_M_corvo.png --limit-rate 1 &) ");
    int status = server->Stop();
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace

namespace {

// Waits up to `ms` for `pid` to end; its wait status, or -1 when it is still running.
int WaitForExit(pid_t pid, int ms) {
    // Polls once a millisecond with WNOHANG, ms + 1 times, so a call with 1000 waits about one
    // second plus the time spent in waitpid.
    for (int waited = 0; waited <= ms; ++waited) {
        int status = 0;
        // waitpid gives back pid only once the child has ended and been reaped; 0 while it runs
        // and -1 on error both keep the loop going.
        if (waitpid(pid, &status, WNOHANG) == pid) return status;
        usleep(1000);
    }
    return -1;
}

// SIGTERM at every moment of the start: before the signals are taken, while the
// listeners start, right after "listening". Each run must end within a second.
TEST(ServerTool, StopsOnSigtermWhateverTheMomentOfTheStart) {
    const test::TestCertificates& certs = test::TestCertificates::Get();
    const std::string data = test::DemoData();
    int ended = 0, announced = 0;
    // Even runs stop after a growing delay, odd runs after the first output line, so exactly 50
    // runs count as announced.
    for (int run = 0; run < 100; ++run) {
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // In the child, stdout becomes the pipe's write end and both original ends are closed,
            // so the parent sees end of file once the child is gone.
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            // Port 0 for both listeners lets the system pick free ports on each run.
            execl(test::ServerBinary().c_str(), "norvale-server", "--data", data.c_str(), "--port", "0", "--tls-port",
                  "0", "--cert", certs.serverCert.c_str(), "--key", certs.serverKey.c_str(), nullptr);
            // Reached only when execl fails; _exit leaves the forked copy of the test process
            // without running its exit handlers.
            _exit(127);
        }
        // The parent must close its write end, or the read below would never see end of file.
        close(out[1]);
        if (run % 2 == 0) {
            // run is even here, so the delay grows by 300 µs every two runs: run 0 sleeps 0, run
            // 98 sleeps 14700 µs.
            usleep(static_cast<useconds_t>(run * 150));  // 0 to 15 ms into the start
        } else {
            char c;
            // Reads one byte at a time up to the first newline, or to end of file if the child
            // dies early; either way the run counts as announced.
            while (read(out[0], &c, 1) == 1 && c != '\n') {
            }
            ++announced;
        }
        kill(pid, SIGTERM);
        int status = WaitForExit(pid, 1000);
        close(out[0]);
        if (status == -1) {
            // A child still running is killed and reaped so it cannot outlive its run, and the run
            // is not counted in ended.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "run " << run << ": still running a second after SIGTERM";
            continue;
        }
        // Before the signals are blocked the default action ends it; after, a clean exit.
        EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                    (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM))
            << "run " << run << ": status " << status;
        ++ended;
    }
    // ended counts only runs that ended within the second, so 100 means none needed SIGKILL.
    EXPECT_EQ(ended, 100);
    EXPECT_EQ(announced, 50);
}

}  // namespace
