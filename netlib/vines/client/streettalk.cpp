// The StreetTalk operations of the VINES client: the user's name, the server
// and the station, resolving, enumerating and reading names, checking a
// password, sending a message and listing a name's logins.
#include <cstdlib>
#include <cstring>

#include "netlib/vines/client/state.h"
#include "netlib/vines/client/transport.h"
#include "netlib/vines/client/wire.h"
#include "platform/dos/dos.h"

namespace {

constexpr size_t kName = 63, kShort = 15;
constexpr uint16_t kRead = 0, kEnumerate = 6, kMessage = 8, kVerify = 12, kResolve = 15, kServerName = 26;
constexpr uint16_t kOldLogins = 32, kLogins = 39;
constexpr uint16_t kUnknownRequest = 101;
constexpr size_t kMessageText = 80;
constexpr std::time_t kPasswordWait = 2;

// Sends a request built in w to address and decodes its data reply with decode.
template <class Decode>
uint16_t Exchange(const uint8_t* address, uint16_t type, VinesWriter& w, uint16_t wait, uint16_t limit,
                  Decode decode) {
    uint16_t length = 0;
    uint8_t* request = w.Take(&length);
    if (!request) return kVinesNoMemory;
    VinesReply reply;
    uint16_t rc = VinesTransact(address, type, request, length, wait, 1, limit, &reply);
    if (rc || wait == 0) return rc;
    VinesDecodeStatus() = 0;
    VinesReader in(reply.buffer + 4, reply.length - 4u);
    rc = decode(in);
    if (!rc && in.Bad()) rc = kVinesBadReply;
    std::free(reply.buffer);
    return rc;
}

uint16_t Checked(const char* name, size_t longest) {
    if (!name) return kVinesNoName;
    return ::strnlen(name, longest + 1) > longest ? kVinesNameTooLong : 0;
}

// The copy-out rule: the length needed, and the name cut to the buffer.
uint16_t CopyOut(const char* name, char* out, uint16_t* length) {
    size_t needed = std::strlen(name) + 1;
    uint16_t room = *length;
    *length = uint16_t(needed);
    if (room == 0) return kVinesNameCut;
    size_t n = needed <= room ? needed - 1 : room - 1u;
    std::memcpy(out, name, n);
    out[n] = '\0';
    return needed <= room ? 0 : kVinesNameCut;
}

// ---- Resolve ---------------------------------------------------------------------------------------

struct ResolveArgs {
    char name[kVinesNameSize];
    uint16_t nameClass;
};

uint16_t ResolveRequest(VinesSession* s, void* a) {
    auto* args = static_cast<ResolveArgs*>(a);
    VinesWriter w;
    w.Raw(s->sessionId, 4);
    w.Counted(args->name, kName);
    w.Word(args->nameClass);
    return Exchange(s->address, kResolve, w, kVinesReplyWait, 0, [&](VinesReader& in) -> uint16_t {
        char canonical[kVinesNameSize];
        in.Counted(canonical, kName);
        if (!in.Bad()) std::memcpy(args->name, canonical, sizeof canonical);
        return 0;
    });
}

uint16_t Resolve(VinesSession* session, const char* name, uint16_t nameClass, char* out, uint16_t* length) {
    if (uint16_t rc = Checked(name, kName)) return rc;
    ResolveArgs args{};
    std::memcpy(args.name, name, std::strlen(name) + 1);
    args.nameClass = nameClass;
    const uint16_t kind = session ? session->kind : 1;
    VinesConvert(kind, VinesText::SentName, args.name);
    if (uint16_t rc = VinesWithSession(0, session, ResolveRequest, &args)) return rc;
    if (!out || !length) return 0;
    uint16_t rc = CopyOut(args.name, out, length);
    VinesConvert(kind, VinesText::ReceivedName, out);
    return rc;
}

// ---- Enumerate ---------------------------------------------------------------------------------------

struct EnumArgs {
    char pattern[kVinesNameSize];
    uint16_t nameClass, mode;
    const uint16_t* selection;
    uint16_t resume;
    VinesValue value;
};

uint16_t EnumRequest(VinesSession* s, void* a) {
    auto* args = static_cast<EnumArgs*>(a);
    VinesWriter w;
    w.Raw(s->sessionId, 4);
    w.Counted(args->pattern, kName);
    w.Word(args->nameClass);
    w.Word(args->mode);
    w.WordList(args->selection);
    w.Word(args->resume);
    return Exchange(s->address, kEnumerate, w, 1500, 1024, [&](VinesReader& in) -> uint16_t {
        uint16_t resume = in.Word();
        uint16_t rc = VinesDecodeValue(in, &args->value);
        if (!rc && !in.Bad()) args->resume = resume;
        return rc;
    });
}

// ---- Read an attribute ----------------------------------------------------------------------------------

struct ReadArgs {
    char name[kVinesNameSize];
    uint16_t nameClass, attribute;
    VinesValue value;
};

uint16_t ReadRequest(VinesSession* s, void* a) {
    auto* args = static_cast<ReadArgs*>(a);
    VinesWriter w;
    w.Raw(s->sessionId, 4);
    w.Word(args->nameClass);
    w.Word(args->attribute);
    w.Counted(args->name, kName);
    return Exchange(s->address, kRead, w, kVinesReplyWait, 1024, [&](VinesReader& in) -> uint16_t {
        char canonical[kVinesNameSize];
        in.Counted(canonical, kName);
        if (in.Bad()) return kVinesBadReply;
        std::memcpy(args->name, canonical, sizeof canonical);
        return VinesDecodeValue(in, &args->value);
    });
}

// ---- Verify a password -----------------------------------------------------------------------------------

struct VerifyArgs {
    char name[kVinesNameSize];
    uint8_t password[16];
};

// XOR with the session id four times, byte 15 zero, every zero of the first
// 15 bytes FFh: always 15 bytes.
void Scramble(const uint8_t* id, const uint8_t* password, uint8_t* out) {
    for (int i = 0; i < 15; ++i) {
        out[i] = uint8_t(password[i] ^ id[i % 4]);
        if (out[i] == 0) out[i] = 0xFF;
    }
    out[15] = 0;
}

uint16_t VerifyRequest(VinesSession* s, void* a) {
    auto* args = static_cast<VerifyArgs*>(a);
    uint8_t scrambled[16];
    Scramble(s->sessionId, args->password, scrambled);
    VinesWriter w;
    w.Raw(s->sessionId, 4);
    w.Counted(args->name, kName);
    w.Word(1);
    w.Word(15);
    w.Raw(scrambled, 15);
    w.Raw("", 1);  // the pad of an odd length
    std::memset(scrambled, 0, sizeof scrambled);
    return Exchange(s->address, kVerify, w, kVinesReplyWait, 0, [](VinesReader& in) -> uint16_t {
        char unused[kShort + 1];
        in.Counted(unused, kShort);
        in.Counted(unused, kShort);
        return 0;
    });
}

// ---- The name of a server ----------------------------------------------------------------------------------

struct ServerArgs {
    uint8_t address[kVinesAddressSize];
    char name[kShort + 1];
};

uint16_t ServerRequest(VinesSession* s, void* a) {
    auto* args = static_cast<ServerArgs*>(a);
    VinesWriter w;
    w.Raw(s->sessionId, 4);
    w.Raw(args->address, kVinesAddressSize);
    w.Counted("", kShort);
    return Exchange(args->address, kServerName, w, kVinesReplyWait, 0, [&](VinesReader& in) -> uint16_t {
        uint8_t echoed[kVinesAddressSize];
        in.Raw(echoed, sizeof echoed);
        in.Counted(args->name, kShort);
        return 0;
    });
}

uint16_t Logins(const uint8_t* address, uint16_t type, const char* name, VinesLoginList* list) {
    VinesWriter w;
    w.Counted(name, kName);
    return Exchange(address, type, w, kVinesReplyWait, 0,
                    [&](VinesReader& in) { return VinesDecodeLogins(in, list, type == kLogins); });
}

bool IsDefault(const uint8_t* address) {
    for (size_t i = 0; i < kVinesAddressSize; ++i)
        if (address[i] != 0xFF) return false;
    return true;
}

}  // namespace

uint16_t VinesGetMyName(char* out, size_t size) {
    if (out && size) out[0] = '\0';
    uint8_t block[lan::vines::kMyNameBlock] = {};
    block[0] = uint8_t(lan::vines::kRequestMyName);
    if (uint16_t rc = VinesRequest(block)) return rc;
    if (!out || !size) return 0;
    const char* name = reinterpret_cast<const char*>(block + 2);
    size_t n = ::strnlen(name, sizeof block - 3);
    if (n > size - 1) n = size - 1;
    std::memcpy(out, name, n);
    out[n] = '\0';
    VinesConvert(1, VinesText::ReceivedName, out);
    return 0;
}

uint16_t VinesGetServerAddress(uint8_t* out) {
    if (!dos::FileExists("Z:.")) return dos::KindOfDrive('Z') == dos::DriveKind::None ? 15 : 3;
    lan::vines::DataRequest d{lan::vines::kRequestData, lan::vines::kDataServerAddress, kVinesAddressSize, out};
    return VinesRequest(&d);
}

uint16_t VinesGetStationAddress(uint8_t* out, uint16_t* length) {
    lan::vines::StationAddress a{};
    if (uint16_t rc = VinesServiceCall(lan::vines::kServiceStationAddress, &a, 0)) return rc;
    uint16_t count = a.count > sizeof a.bytes ? uint16_t(sizeof a.bytes) : a.count;
    uint16_t room = length ? *length : 0;
    uint16_t n = room < count ? room : count;
    if (out && n) std::memcpy(out, a.bytes, n);
    if (length) *length = count;
    return room < count ? kVinesShortBuffer : 0;
}

uint16_t VinesServerNameFromAddress(const uint8_t* address, char* out, uint16_t* length) {
    if (!address || !out || !length) return kVinesNoName;
    VinesSession* shared = nullptr;
    if (uint16_t rc = VinesSharedSession(&shared)) return rc;
    ServerArgs args{};
    std::memcpy(args.address, address, kVinesAddressSize);
    const uint8_t streettalk[4] = {0x00, 0x01, 0x00, 0x0F};  // port 15 of that node
    std::memcpy(args.address + 6, streettalk, 4);
    if (uint16_t rc = VinesWithSession(0, shared, ServerRequest, &args)) return rc;
    return CopyOut(args.name, out, length);
}

uint16_t VinesResolveGroupName(VinesSession* session, const char* name, char* out, uint16_t* length) {
    return Resolve(session, name, kVinesGroups, out, length);
}

uint16_t VinesResolveItemName(VinesSession* session, const char* name, char* out, uint16_t* length) {
    return Resolve(session, name, kVinesItems, out, length);
}

uint16_t VinesResolveName(char* name) {
    VinesSession* shared = nullptr;
    if (uint16_t rc = VinesSharedSession(&shared)) return rc;
    uint16_t length = kVinesNameSize;
    return VinesResolveItemName(shared, name, name, &length);
}

uint16_t VinesEnumItems(VinesSession* session, const char* pattern, uint16_t nameClass, uint16_t mode,
                        const uint16_t* selection, uint16_t* resume, VinesValue* value) {
    if (uint16_t rc = Checked(pattern, kName)) return rc;
    if (!resume) return kVinesNoName;
    auto* args = static_cast<EnumArgs*>(std::calloc(1, sizeof(EnumArgs)));
    if (!args) return kVinesNoMemory;
    std::memcpy(args->pattern, pattern, std::strlen(pattern) + 1);
    args->nameClass = nameClass;
    args->mode = mode;
    args->selection = selection;
    args->resume = *resume;
    const uint16_t kind = session ? session->kind : 1;
    VinesConvert(kind, VinesText::SentName, args->pattern);
    uint16_t rc = VinesWithSession(*resume, session, EnumRequest, args);
    if (!rc) {
        *resume = args->resume;
        if (mode != 6 && (args->value.type == 5 || args->value.type == 6))
            for (uint16_t i = 0; i < args->value.list.count; ++i)
                VinesConvert(kind, VinesText::ReceivedName, args->value.list.names[i]);
    }
    if (value) *value = args->value;
    else if (args->value.type == 8) std::free(args->value.t8.data);
    std::free(args);
    return rc;
}

uint16_t VinesReadAttribute(VinesSession* session, uint16_t attribute, const char* name, uint16_t nameClass,
                            VinesValue* value, char* nameOut, uint16_t* nameLength, uint8_t* data,
                            uint16_t* dataLength) {
    if (uint16_t rc = Checked(name, kName)) return rc;
    auto* args = static_cast<ReadArgs*>(std::calloc(1, sizeof(ReadArgs)));
    if (!args) return kVinesNoMemory;
    std::memcpy(args->name, name, std::strlen(name) + 1);
    args->nameClass = nameClass;
    args->attribute = attribute;
    const uint16_t kind = session ? session->kind : 1;
    VinesConvert(kind, VinesText::SentName, args->name);
    uint16_t rc = VinesWithSession(0, session, ReadRequest, args);
    VinesValue& v = args->value;
    if (!rc) {
        if (nameOut && nameLength) {
            rc = CopyOut(args->name, nameOut, nameLength);
            VinesConvert(kind, VinesText::ReceivedName, nameOut);
        }
        if (attribute == 0 && v.type == 4) VinesConvert(kind, VinesText::ReceivedName, v.t3.name);
        if (attribute != 0 && v.type == 8 && data && dataLength) {
            uint16_t room = *dataLength;
            uint16_t n = v.t8.length < room ? v.t8.length : room;
            if (n) std::memcpy(data, v.t8.data, n);
            *dataLength = v.t8.length;
            if (n < v.t8.length && !rc) rc = kVinesDataCut;
            std::free(v.t8.data);
            v.t8.data = data;
            v.t8.length = n;  // what the caller's buffer holds
        }
    }
    if (value) *value = v;
    else if (v.type == 8 && v.t8.data != data) std::free(v.t8.data);
    std::free(args);
    return rc;
}

uint16_t VinesVerifyPassword(VinesSession* session, const char* name, const char* password) {
    const std::time_t start = dos::Now();
    while (dos::Now() - start < kPasswordWait) {
        dos::Regs r;
        r.ax = 0x1680;  // give up the time slice while waiting
        dos::Int86(0x2F, r);
    }
    if (uint16_t rc = Checked(name, kName)) return rc;
    if (!password) return kVinesNoName;
    if (::strnlen(password, kShort + 1) > kShort) return kVinesPasswordTooLong;
    VerifyArgs args{};
    std::memcpy(args.name, name, std::strlen(name) + 1);
    VinesConvert(session ? session->kind : 1, VinesText::PcToIso, args.name);
    std::memcpy(args.password, password, std::strlen(password));
    uint16_t rc = VinesWithSession(0, session, VerifyRequest, &args);
    std::memset(args.password, 0, sizeof args.password);
    return rc;
}

uint16_t VinesSendMessage(const char* recipient, const char* text) {
    if (uint16_t rc = Checked(recipient, kName)) return rc;
    char message[kMessageText + 1] = {};
    if (text) std::memcpy(message, text, ::strnlen(text, kMessageText));
    char to[kVinesNameSize];
    std::memcpy(to, recipient, std::strlen(recipient) + 1);
    if (uint16_t rc = VinesResolveName(to)) return rc;
    uint8_t service[kVinesAddressSize];
    if (uint16_t rc = VinesLocateService(lan::vines::kClassMessages, service, 1, 4, kVinesLocateFirst, 0,
                                         kVinesLocatePort, 1, nullptr))
        return rc;
    char sender[kVinesNameSize];
    if (uint16_t rc = VinesGetMyName(sender, sizeof sender)) return rc;
    VinesConvert(1, VinesText::PcToIso, message);
    VinesConvert(1, VinesText::SentName, to);
    VinesConvert(1, VinesText::SentName, sender);
    VinesWriter w;
    const char* recipients[1] = {to};
    w.Counted(sender, kName);
    w.NameList(recipients, 1, kName);
    w.TextBlock(message, std::strlen(message));
    return Exchange(service, kMessage, w, 0, 0, [](VinesReader&) -> uint16_t { return 0; });
}

uint16_t VinesListLogins(VinesSession* session, uint8_t* address, const char* name, VinesLoginList* list) {
    uint8_t local[kVinesAddressSize];
    uint8_t* service = address ? address : local;
    if (!address || IsDefault(address)) {
        if (uint16_t rc = VinesLocateService(lan::vines::kClassMessages, service, 1, 4, kVinesLocateLogins, 0,
                                             kVinesLocatePort, 1, nullptr))
            return rc;
    }
    if (!list) return 0;
    list->count = 0;
    if (uint16_t rc = Checked(name, kName)) return rc;
    char copy[kVinesNameSize];
    std::memcpy(copy, name, std::strlen(name) + 1);
    VinesConvert(session ? session->kind : 1, VinesText::SentName, copy);
    uint16_t rc = Logins(service, kLogins, copy, list);
    if (rc != kUnknownRequest) return rc;
    return Logins(service, kOldLogins, copy, list);
}
