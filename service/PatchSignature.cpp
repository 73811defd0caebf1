#include "service/PatchSignature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

#include "service/OpenSslPtr.h"

namespace {
constexpr std::size_t kEd25519SignatureSize = 64;


openssl_ptr::Key ReadPublicKey(const std::string& file) {
    openssl_ptr::Bio bio(BIO_new_file(file.c_str(), "r"));
    if (!bio) return nullptr;
    openssl_ptr::Key key(PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr));
    if (!key || EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) return nullptr;
    return key;
}
}  // namespace

int VerifyPatchSignature(const std::string& publicKeyFile, const unsigned char* data, std::size_t size,
                         const std::string& signature) {
    auto key = ReadPublicKey(publicKeyFile);
    if (!key) return kSignatureNoKey;
    if (signature.size() != kEd25519SignatureSize) return kSignatureMalformed;
    openssl_ptr::DigestContext ctx(EVP_MD_CTX_new());
    // Ed25519 signs the message itself: no digest is named and the check is one call.
    static const unsigned char kEmpty = 0;
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return kSignatureNoKey;
    const int ok = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                                    signature.size(), data ? data : &kEmpty, size);
    return ok == 1 ? kSignatureValid : kSignatureMismatch;
}
