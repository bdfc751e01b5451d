// Building requests from the record-manager call's arguments.
#include "platform/recmgr/request.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unistd.h>

#include "platform/dos/dos.h"
#include "platform/recmgr/status.h"

namespace recmgr {

std::string HostPathOf(const void* keyBuffer) {
    if (!keyBuffer) return "";
    const char* text = static_cast<const char*>(keyBuffer);
    std::string dosPath(text, ::strnlen(text, kMaxKeyLength));
    std::string host = dos::HostPath(dosPath);
    if (host.empty() || host[0] == '/') return host;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd)) return "";
    std::string out = cwd;
    if (out.back() != '/') out += '/';
    return out + host;
}

int PrepareCall(int16_t operation, void* positionBlock, void* dataBuffer, const uint16_t* dataLength,
                void* keyBuffer, int8_t keyNumber, uint8_t keyLength, Outgoing& o) {
    DecodedOp op = DecodeOp(operation);
    const bool needsPosition = !op.valid || (op.base != kOpCreate && op.base != kOpStop && op.base != kOpVersion);
    if (op.valid && needsPosition && !positionBlock) return kBadPositionBlock;

    RequestHeader& h = o.header;
    h = RequestHeader{};
    h.magic = kRequestMagic;
    h.operation = operation;
    h.keyNumber = keyNumber;
    h.flags = (needsPosition && positionBlock) ? kFramePosition : 0;
    h.dataLength = (dataBuffer && dataLength) ? *dataLength : 0;
    o.position = positionBlock;

    o.key = nullptr;
    o.keyCount = 0;
    if (op.valid && (op.base == kOpOpen || op.base == kOpCreate)) {
        o.path = HostPathOf(keyBuffer);
        if (o.path.size() >= kMaxPath) o.path.clear();
        o.key = o.path.data();
        o.keyCount = o.path.size();
    } else if (op.valid && TakesKey(op.base) && keyBuffer && positionBlock) {
        // Only the key's own length is read from the caller's buffer.
        PositionState pos = LoadPosition(positionBlock);
        if (pos.magic == kPositionMagic && keyNumber >= 0 && keyNumber < pos.keyCount &&
            size_t(keyNumber) < kMaxKeys) {
            o.keyCount = std::min<size_t>(pos.keyLength[keyNumber], keyLength);
            o.key = keyBuffer;
        }
    }
    h.keyBytes = uint16_t(o.keyCount);

    o.data = dataBuffer;
    o.dataCount = 0;
    if (op.valid && dataBuffer) {
        if (op.base == kOpInsert || op.base == kOpUpdate || op.base == kOpCreate) o.dataCount = h.dataLength;
        else if (op.base == kOpGetDirect) o.dataCount = std::min<size_t>(4, h.dataLength);
        else if (op.base == kOpGetNextExtended && h.dataLength >= sizeof(ExtendedHeader)) {
            // The descriptor says its own length; never more than the buffer holds.
            ExtendedHeader eh;
            std::memcpy(&eh, dataBuffer, sizeof eh);
            o.dataCount = std::min<size_t>(eh.length, h.dataLength);
        }
    }
    h.dataBytes = uint16_t(o.dataCount);
    return -1;
}

}  // namespace recmgr
