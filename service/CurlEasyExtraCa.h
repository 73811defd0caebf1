#pragma once
#include <curl/curl.h>

// Makes the handle trust the CA file named by NORVALE_CA_FILE as well (tests use a CA
// they make); nothing when the variable is unset or empty.
void TrustExtraCa(CURL* handle);
