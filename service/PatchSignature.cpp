#include "service/PatchSignature.h"

#include <gcrypt.h>

#include <climits>
#include <memory>

#include "service/PatchSignatureKey.h"

namespace {
constexpr std::size_t kEd25519SignatureSize = 64;

struct SexpFree {
    void operator()(gcry_sexp_t sexp) const { gcry_sexp_release(sexp); }
};
using Sexp = std::unique_ptr<gcry_sexp, SexpFree>;

// libgcrypt must be initialised once before its first use; no secure memory is needed,
// since only public keys are handled.
bool InitGcrypt() {
    static const bool ready = [] {
        if (!gcry_control(GCRYCTL_INITIALIZATION_FINISHED_P)) {
            if (!gcry_check_version(GCRYPT_VERSION)) return false;
            gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
            gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        }
        return true;
    }();
    return ready;
}

Sexp Build(const char* format, const void* a, std::size_t aSize, const void* b = nullptr, std::size_t bSize = 0) {
    gcry_sexp_t sexp = nullptr;
    const int aLen = static_cast<int>(aSize), bLen = static_cast<int>(bSize);
    if (gcry_sexp_build(&sexp, nullptr, format, aLen, a, bLen, b) != 0) return nullptr;
    return Sexp(sexp);
}
}  // namespace

int VerifyPatchSignature(const std::string& publicKeyFile, const unsigned char* data, std::size_t size,
                         const std::string& signature) {
    const auto publicKey = ReadEd25519PublicKey(publicKeyFile);
    if (!publicKey || !InitGcrypt()) return kSignatureNoKey;
    if (signature.size() != kEd25519SignatureSize) return kSignatureMalformed;
    if (size > INT_MAX) return kSignatureMismatch;  // libgcrypt takes the length as an int
    static const unsigned char kEmpty = 0;
    const Sexp key = Build("(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))", publicKey->data(),
                           publicKey->size());
    // The signature is R then S, 32 bytes each.
    const Sexp sig = Build("(sig-val (eddsa (r %b) (s %b)))", signature.data(), 32, signature.data() + 32, 32);
    // Ed25519 signs the message itself (its SHA-512 is part of the scheme, not a digest
    // taken first).
    const Sexp message = Build("(data (flags eddsa) (hash-algo sha512) (value %b))", data ? data : &kEmpty, size);
    if (!key) return kSignatureNoKey;
    if (!sig || !message) return kSignatureMismatch;
    return gcry_pk_verify(sig.get(), message.get(), key.get()) == 0 ? kSignatureValid : kSignatureMismatch;
}
