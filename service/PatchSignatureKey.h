#pragma once
#include <array>
#include <optional>
#include <string>

// The 32 bytes of an Ed25519 public key.
using Ed25519PublicKey = std::array<unsigned char, 32>;

// Reads an Ed25519 public key from a PEM file ("-----BEGIN PUBLIC KEY-----", a
// SubjectPublicKeyInfo). Nothing when the file is missing or unreadable, holds another
// kind of PEM block (a private key) or a key of another algorithm.
std::optional<Ed25519PublicKey> ReadEd25519PublicKey(const std::string& pemFile);

// The same from the PEM text itself.
std::optional<Ed25519PublicKey> ParseEd25519PublicKey(const std::string& pemText);
