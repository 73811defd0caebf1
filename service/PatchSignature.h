#pragma once
#include <cstddef>
#include <string>

// Results of checking a patch against its detached signature.
enum PatchSignatureResult : int {
    kSignatureValid = 0,
    kSignatureNoKey = 1,      // the public key file is missing, unreadable or not an Ed25519 key
    kSignatureMalformed = 2,  // the signature is not 64 bytes
    kSignatureMismatch = 3,   // the signature was not made by that key over these bytes
};

// Checks a detached Ed25519 signature (64 raw bytes) over the whole of `data` against the
// public key in the PEM file `publicKeyFile`.
int VerifyPatchSignature(const std::string& publicKeyFile, const unsigned char* data, std::size_t size,
                         const std::string& signature);
