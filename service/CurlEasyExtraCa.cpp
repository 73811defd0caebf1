#include "service/CurlEasyExtraCa.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdlib>

namespace {
const char* ExtraCaFile() {
    const char* file = std::getenv("NORVALE_CA_FILE");
    return file && *file ? file : nullptr;
}

// Adds the extra CA file to the system's store that libcurl loaded into OpenSSL.
CURLcode AddExtraCa(CURL*, void* sslContext, void*) {
    const char* file = ExtraCaFile();
    if (!file) return CURLE_OK;
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    if (!store || X509_STORE_load_locations(store, file, nullptr) != 1) return CURLE_SSL_CACERT_BADFILE;
    return CURLE_OK;
}
}  // namespace

void TrustExtraCa(CURL* handle) { curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, AddExtraCa); }
