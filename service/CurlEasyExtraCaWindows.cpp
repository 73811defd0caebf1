#include "service/CurlEasyExtraCa.h"

#include <cstdlib>

// Schannel has no store to add to: a CA file given to it is the one the server's
// certificate is checked against, in place of the system's certificate store.
void TrustExtraCa(CURL* handle) {
    const char* file = std::getenv("NORVALE_CA_FILE");
    if (file && *file) curl_easy_setopt(handle, CURLOPT_CAINFO, file);
}
