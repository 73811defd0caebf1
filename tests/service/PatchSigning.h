#pragma once
#include <string>

#include "tests/TestSupport.h"

// Keys and signatures for self-update patches, made with the release tools
// (scripts/sign-patch and the openssl tool).
namespace test {

// The build's development signing key (private half); empty when the build was given a
// release key, whose private half it never has.
inline std::string DevSigningKey() { return NORVALE_DEV_SIGNING_KEY; }
// The public key the built program trusts.
inline std::string StagedReleaseKey() { return std::string(NORVALE_BIN_DIR) + "/KESTRA/release-key.pem"; }

// A second Ed25519 key pair, made once per test program: "key.pem" and "key.pub.pem".
inline const std::string& OtherKeyFolder() {
    static TempDir dir("norvale-otherkey");
    static bool made = RunCommand("openssl genpkey -algorithm ed25519 -out " + dir / "key.pem" + " 2>/dev/null && " +
                                  "openssl pkey -in " + dir / "key.pem" + " -pubout -out " + dir / "key.pub.pem" +
                                  " 2>/dev/null")
                           .exitCode == 0;
    (void)made;
    return dir.path();
}
inline std::string OtherKey() { return OtherKeyFolder() + "/key.pem"; }
inline std::string OtherPublicKey() { return OtherKeyFolder() + "/key.pub.pem"; }

// Writes `file` + ".sig" with the release signing script; true when it worked.
inline bool SignPatch(const std::string& key, const std::string& file) {
    return RunCommand(std::string(NORVALE_SOURCE_DIR) + "/scripts/sign-patch " + key + " " + file + " >/dev/null 2>&1")
               .exitCode == 0;
}

}  // namespace test
