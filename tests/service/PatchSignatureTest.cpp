/*
 * Checks how patch signatures are verified against Ed25519 public keys, using keys and signatures
 * made by the release tools. SetUp writes a patch, signs it with the second test key through the
 * signing script and keeps the signature, so each test starts from one known valid triple of key,
 * bytes and signature. Check passes key, bytes and signature to VerifyPatchSignature and returns
 * its result code. The tests then vary one part of that triple at a time, run the signing script
 * and make-demo as commands, and parse PEM text directly.
 */
#include <gtest/gtest.h>

#include "service/PatchSignature.h"
#include "service/PatchSignatureKey.h"
#include "tests/service/PatchSigning.h"
#include "tests/service/ServerFixture.h"

namespace {

class PatchSignatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::WriteFile(patch_, content_);
        ASSERT_TRUE(test::SignPatch(test::OtherKey(), patch_));
        signature_ = test::ReadFile(patch_ + ".sig");
        // An Ed25519 signature is always 64 bytes, so any other size means the script wrote
        // something else.
        ASSERT_EQ(signature_.size(), 64u);
    }
    int Check(const std::string& key, const std::string& bytes, const std::string& signature) const {
        return VerifyPatchSignature(key, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), signature);
    }
    test::TempDir dir_{"norvale-sig"};
    std::string patch_ = dir_ / "Patch.exe";
    // The bytes end in 0x7f, so a test that sets the last byte to 'x' is sure to change it.
    std::string content_ = "#!/bin/sh\necho patched\n" + std::string(3000, '\x7f');
    std::string signature_;
};

// The signing script's output is what the program accepts, and nothing else is.
TEST_F(PatchSignatureTest, AcceptsOnlyTheSignersSignatureOverTheSameBytes) {
    // The empty file is written first, so the path exists even if the openssl pipeline writes
    // nothing; either way it holds no Ed25519 public key.
    test::WriteFile(dir_ / "ec.pem", "");
    test::RunCommand("openssl genpkey -algorithm ec -pkeyopt ec_paramgen_curve:prime256v1 2>/dev/null | "
                     "openssl pkey -pubout -out " + dir_ / "ec.pem" + " 2>/dev/null");
    std::string flipped = signature_;
    // XOR with 1 flips the lowest bit of one byte and keeps the length at 64, so this case must be
    // a mismatch rather than malformed.
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    std::string changed = content_;
    changed.back() = 'x';
    struct Case {
        const char* what;
        std::string key, bytes, signature;
        int expected;
    } cases[] = {
        {"valid", test::OtherPublicKey(), content_, signature_, kSignatureValid},
        {"another key", test::StagedReleaseKey(), content_, signature_, kSignatureMismatch},
        {"other bytes", test::OtherPublicKey(), changed, signature_, kSignatureMismatch},
        {"one byte longer", test::OtherPublicKey(), content_ + "\n", signature_, kSignatureMismatch},
        {"flipped bit", test::OtherPublicKey(), content_, flipped, kSignatureMismatch},
        {"truncated", test::OtherPublicKey(), content_, signature_.substr(0, 63), kSignatureMalformed},
        {"empty", test::OtherPublicKey(), content_, "", kSignatureMalformed},
        {"too long", test::OtherPublicKey(), content_, signature_ + "x", kSignatureMalformed},
        {"no key file", dir_ / "missing.pem", content_, signature_, kSignatureNoKey},
        {"not Ed25519", dir_ / "ec.pem", content_, signature_, kSignatureNoKey},
        {"private key file", test::OtherKey(), content_, signature_, kSignatureNoKey},
    };
    for (const Case& c : cases) EXPECT_EQ(Check(c.key, c.bytes, c.signature), c.expected) << c.what;
}

TEST_F(PatchSignatureTest, TheSigningScriptChecksAgainstThePublicKeyWhenGiven) {
    const std::string script = std::string(NORVALE_SOURCE_DIR) + "/scripts/sign-patch ";
    // The optional third argument makes the script check its own signature against that public
    // key, so only the matching key lets it exit with 0.
    EXPECT_EQ(test::RunCommand(script + test::OtherKey() + " " + patch_ + " " + test::OtherPublicKey() + " >/dev/null 2>&1").exitCode, 0);
    EXPECT_NE(test::RunCommand(script + test::OtherKey() + " " + patch_ + " " + test::StagedReleaseKey() + " >/dev/null 2>&1").exitCode, 0);
}

// make-demo signs its demo patch with the key it is given, or with one it makes.
TEST_F(PatchSignatureTest, TheDemoPatchVerifiesWithTheKeyMakeDemoMadeOrWasGiven) {
    // made.pem does not exist yet, so make-demo makes that key itself; the second pass gives it an
    // existing key.
    for (const std::string& key : {dir_ / "made.pem", test::OtherKey()}) {
        test::TempDir demo("norvale-demo-sig");
        ASSERT_EQ(test::RunCommand(test::ServerBinary() + " make-demo " + demo.path() + " --size 1 --sign-key " + key +
                                   " >/dev/null")
                      .exitCode,
                  0);
        const std::string patch = test::ReadFile(demo / "down/patch.exe");
        // A key make-demo made has its public half beside it with ".pub" added; the given key's
        // public half is the one OtherKeyFolder wrote.
        const std::string publicKey = key == test::OtherKey() ? test::OtherPublicKey() : key + ".pub";
        EXPECT_EQ(Check(publicKey, patch, test::ReadFile(demo / "down/patch.exe.sig")), kSignatureValid) << key;
        EXPECT_EQ(Check(test::StagedReleaseKey(), patch, test::ReadFile(demo / "down/patch.exe.sig")),
                  kSignatureMismatch);
    }
}

// The key read from the PEM file is the one the openssl tool finds in it; a file that is
// not one whole Ed25519 public key block gives none.
TEST_F(PatchSignatureTest, ReadsTheRawKeyOfAPemPublicKey) {
    // The DER form of an Ed25519 public key ends with the 32 raw key bytes, so the last 32 bytes
    // are what the parser must return.
    const auto raw = test::RunCommand("openssl pkey -pubin -in " + test::OtherPublicKey() + " -outform DER | tail -c 32");
    const auto key = ReadEd25519PublicKey(test::OtherPublicKey());
    ASSERT_TRUE(key);
    EXPECT_EQ(std::string(key->begin(), key->end()), raw.output);

    const std::string pem = test::ReadFile(test::OtherPublicKey());
    std::string crlf;
    for (char c : pem) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The 60 base64 characters after the BEGIN line; the cases below rebuild a PEM block from them
    // with one character replaced or with only 56 kept.
    const std::string body = pem.substr(pem.find('\n') + 1, 60);
    struct Case {
        const char* what;
        std::string text;
        bool readable;
    } cases[] = {
        {"as written", pem, true},
        {"CRLF lines", crlf, true},
        {"no end line", pem.substr(0, pem.find("-----END")), false},
        {"bad character", "-----BEGIN PUBLIC KEY-----\n" + body.substr(0, 20) + "*" + body.substr(21) +
                              "\n-----END PUBLIC KEY-----\n", false},
        {"key cut short", "-----BEGIN PUBLIC KEY-----\n" + body.substr(0, 56) + "\n-----END PUBLIC KEY-----\n",
         false},
        {"empty", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseEd25519PublicKey(c.text).has_value(), c.readable) << c.what;
}

}  // namespace
