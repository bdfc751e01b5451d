// Salted secret hashes over crypt(3).
#include "platform/win/secret.h"

#include <crypt.h>
#include <cstring>
#include <memory>

namespace win {
namespace {

constexpr const char kPrefix[] = "$5$";  // SHA-256
constexpr size_t kHashLength = 43;

bool HashChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '/';
}

}  // namespace

std::string HashSecret(const std::string& text) {
    if (text.empty()) return "";
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!::crypt_gensalt_rn(kPrefix, 0, nullptr, 0, salt, int(sizeof salt))) return "";
    auto data = std::make_unique<crypt_data>();
    const char* out = ::crypt_rn(text.c_str(), salt, data.get(), int(sizeof *data));
    if (!out || !IsSecretHash(out)) return "";
    return out;
}

bool IsSecretHash(const std::string& value) {
    // $5$SALT$HASH, the salt of 1 to 16 characters, the hash of 43.
    if (value.compare(0, 3, kPrefix) != 0) return false;
    const size_t end = value.find('$', 3);
    if (end == std::string::npos || end == 3 || end > 3 + 16) return false;
    if (value.size() != end + 1 + kHashLength) return false;
    for (size_t i = 3; i < value.size(); ++i)
        if (i != end && !HashChar(value[i])) return false;
    return true;
}

bool SecretMatches(const std::string& text, const std::string& hash) {
    if (!IsSecretHash(hash)) return false;
    auto data = std::make_unique<crypt_data>();
    const char* out = ::crypt_rn(text.c_str(), hash.c_str(), data.get(), int(sizeof *data));
    return out && std::strcmp(out, hash.c_str()) == 0;
}

}  // namespace win
