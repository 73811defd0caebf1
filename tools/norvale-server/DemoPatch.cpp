/*
 * Writes the demo patch script and, when a key file is given, its detached Ed25519 signature,
 * creating the key on first use. WriteDemoPatch writes the script, removes any old signature, then
 * makes the key if it is missing and signs through SignWithKeyFile. SignWithKeyFile reads the key
 * back from the PEM file and checks its type.
 */
#include "DemoPatch.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "service/OpenSslPtr.h"

namespace fs = std::filesystem;

namespace {

const char kDemoPatch[] =
    "#!/bin/sh\n"
    "# Norvale demo patch: a real patch installs the new program here. This one only\n"
    "# leaves a marker in the program's user folder.\n"
    "dir=\"${XDG_DATA_HOME:-$HOME/.local/share}/Norvale\"\n"
    "mkdir -p \"$dir\" && date >\"$dir/demo-patch-ran.txt\"\n";

using openssl_ptr::Key;

// Returns nullptr when the file cannot be opened or holds no PEM private key; no password callback
// is given.
Key ReadPrivateKey(const std::string& file) {
    openssl_ptr::Bio bio(BIO_new_file(file.c_str(), "r"));
    if (!bio) return nullptr;
    return Key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// A new key: the private half readable by the user only, the public half beside it.
Key GenerateKey(const std::string& file, std::string& error) {
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    // O_EXCL never overwrites an existing file, and mode 0600 leaves the private key readable by
    // its owner only.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    openssl_ptr::Bio bio(fd >= 0 ? BIO_new_fd(fd, BIO_CLOSE) : nullptr);
    openssl_ptr::Bio pub(BIO_new_file((file + ".pub").c_str(), "w"));
    if (!key || !bio || !pub || PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1) {
        // Once the BIO owns fd with BIO_CLOSE, the BIO closes it; fd is closed here only when
        // making the BIO failed.
        if (fd >= 0 && !bio) ::close(fd);
        error = "cannot write a new signing key to " + file;
        return nullptr;
    }
    return key;
}

bool Sign(EVP_PKEY* key, const std::string& data, std::string& signature) {
    openssl_ptr::DigestContext ctx(EVP_MD_CTX_new());
    std::size_t length = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // Ed25519 signs the whole message, so no digest is named and the one-shot EVP_DigestSign is
    // used. Its first call, with a null buffer, only reports the length.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &length, bytes, data.size()) != 1)
        return false;
    signature.assign(length, '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, bytes, data.size()) != 1)
        return false;
    // The second call sets length to the bytes written, 64 for Ed25519.
    signature.resize(length);
    return true;
}

bool WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

}  // namespace

bool SignWithKeyFile(const std::string& keyFile, const std::string& data, std::string& signature, std::string& error) {
    Key key = ReadPrivateKey(keyFile);
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
        error = keyFile + " holds no Ed25519 private key";
        return false;
    }
    if (!Sign(key.get(), data, signature)) {
        error = "cannot sign with " + keyFile;
        return false;
    }
    return true;
}

bool WriteDemoPatch(const std::string& folder, const std::string& keyFile, std::string& error) {
    const fs::path down = fs::path(folder) / "down";
    std::error_code ec;
    fs::create_directories(down, ec);
    if (!WriteBytes(down / "patch.exe", kDemoPatch)) {
        error = "cannot write the demo patch in " + down.string();
        return false;
    }
    // Once the new patch is written, a failure in the key steps leaves no signature rather than
    // one for an earlier patch.
    fs::remove(down / "patch.exe.sig", ec);
    if (keyFile.empty()) return true;
    // The generated key is not used directly; it is read back from the file just written.
    if (!fs::exists(keyFile) && !GenerateKey(keyFile, error)) return false;
    std::string signature;
    if (!SignWithKeyFile(keyFile, kDemoPatch, signature, error)) return false;
    if (!WriteBytes(down / "patch.exe.sig", signature)) {
        error = "cannot write the demo patch's signature in " + down.string();
        return false;
    }
    return true;
}
