#pragma once
// Salted one-way hashes of secrets kept in files that several workstations
// share (crypt(3), SHA-256 with a random salt). A hash is never shorter than
// 50 characters, so that it is told apart from a clear value of 48.
#include <string>

namespace win {

// The hash of a text; "" when the text is empty or no hash could be made.
std::string HashSecret(const std::string& text);
// True when the value has the form of a hash that HashSecret gives.
bool IsSecretHash(const std::string& value);
// True when the text hashes to the hash (false for a value that is no hash).
bool SecretMatches(const std::string& text, const std::string& hash);

}  // namespace win
