// LAN Manager client: the workstation's information, from the profile, and
// the password check against the domain's accounts.
#include <crypt.h>
#include <cstring>
#include <memory>

#include "platform/net/lmclient.h"

using namespace lan::lm;

int16_t LanManGetWkstaInfo(const char* server, int16_t level, void* buffer, uint16_t size, uint16_t* needed) {
    const Client* c = nullptr;
    if (int16_t e = Enter("LanManGetWkstaInfo", c)) return e;
    if (server) return kLanManNotSupported;  // only this workstation's
    if (level != 1) return kLanManInvalidLevel;
    const ws::LanManWorkstation& w = c->workstation;
    const std::string* texts[] = {&w.computer, &w.user, &w.server};
    size_t want = sizeof(LanManWkstaInfo1);
    for (const std::string* t : texts) want += t->size() + 1;
    if (want < w.answerSize) want = w.answerSize;
    if (needed) *needed = uint16_t(want);
    if (size < want) return kLanManMoreData;
    if (!buffer) return kLanManInvalidParameter;
    auto* record = static_cast<LanManWkstaInfo1*>(buffer);
    char* text = static_cast<char*>(buffer) + sizeof(LanManWkstaInfo1);
    const char* placed[3];
    for (int i = 0; i < 3; ++i) {
        placed[i] = text;
        std::memcpy(text, texts[i]->c_str(), texts[i]->size() + 1);
        text += texts[i]->size() + 1;
    }
    record->computerName = placed[0];
    record->userName = placed[1];
    record->logonServer = placed[2];
    record->versionMajor = 2;
    record->versionMinor = 1;
    return 0;
}

int16_t LanManCheckPassword(const char* server, int16_t level, void* request, uint16_t size, uint16_t reserved,
                            uint16_t* logonCode) {
    (void)reserved;
    const Client* c = nullptr;
    if (int16_t e = Enter("LanManCheckPassword", c)) return e;
    if (server) {
        const lan::LanManServer* s = nullptr;
        if (int16_t e = ServerOf(*c, server, s)) return e;
    }
    if (level != 1) return kLanManInvalidLevel;
    if (!request || size < sizeof(LanManPasswordRequest)) return kLanManInvalidParameter;
    const auto* r = static_cast<const LanManPasswordRequest*>(request);
    std::string user(r->user, ::strnlen(r->user, sizeof r->user));
    std::string password(r->password, ::strnlen(r->password, sizeof r->password));
    if (!c->domain) return kLanManNoSuchServer;
    const lan::LanManUser* u = c->domain->FindUser(user);
    if (!u) return kLanManUserNotFound;
    bool good;
    password = Upper(password);
    if (u->password.empty()) {
        good = password.empty();
    } else {
        auto data = std::make_unique<crypt_data>();
        const char* out = ::crypt_rn(password.c_str(), u->password.c_str(), data.get(), sizeof *data);
        good = out && out[0] != '*' && u->password == out;
    }
    if (!good) return kLanManBadPassword;
    if (logonCode) *logonCode = 0;
    return 0;
}
