#pragma once
#include <string>

// Writes the demo patch to DIR/down/patch.exe: a small script that leaves the marker
// file "demo-patch-ran.txt" in the program's user folder. With a key file it also writes
// the patch's detached Ed25519 signature (64 bytes) to DIR/down/patch.exe.sig. The key
// is read from `keyFile` (PEM); when that file does not exist a new key is generated and
// written there (readable by the user only), with its public half in `keyFile` + ".pub".
bool WriteDemoPatch(const std::string& folder, const std::string& keyFile, std::string& error);

// Signs `data` with the Ed25519 private key in the PEM file; false when it cannot.
bool SignWithKeyFile(const std::string& keyFile, const std::string& data, std::string& signature, std::string& error);
