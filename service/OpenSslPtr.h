#pragma once
#include <openssl/bio.h>
#include <openssl/evp.h>

#include <memory>

// OpenSSL objects that free themselves (header only: the update server uses it too).
namespace openssl_ptr {
struct Free {
    void operator()(BIO* bio) const { BIO_free(bio); }
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using Bio = std::unique_ptr<BIO, Free>;
using Key = std::unique_ptr<EVP_PKEY, Free>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, Free>;
}  // namespace openssl_ptr
