// In-process sessions on an engine.
#include "platform/recmgr/local.h"

#include <cstring>

#include "platform/recmgr/request.h"

namespace recmgr {

LocalSession::LocalSession(Engine& engine) : engine_(engine), session_(engine.OpenSession()) {}

LocalSession::~LocalSession() { End(); }

void LocalSession::End() {
    if (session_ != 0) engine_.CloseSession(session_);
    session_ = 0;
}

int16_t LocalSession::Call(int16_t operation, void* positionBlock, void* dataBuffer, uint16_t* dataLength,
                           void* keyBuffer, int8_t keyNumber, uint8_t keyLength) {
    if (session_ == 0) session_ = engine_.OpenSession();
    Outgoing o;
    int early = PrepareCall(operation, positionBlock, dataBuffer, dataLength, keyBuffer, keyNumber, keyLength, o);
    if (early >= 0) return int16_t(early);
    Request rq;
    rq.operation = o.header.operation;
    rq.keyNumber = o.header.keyNumber;
    rq.dataLength = o.header.dataLength;
    rq.data = static_cast<const uint8_t*>(o.data);
    rq.dataBytes = o.header.dataBytes;
    rq.key = static_cast<const uint8_t*>(o.key);
    rq.keyBytes = o.header.keyBytes;
    rq.hasPosition = (o.header.flags & kFramePosition) != 0;
    if (rq.hasPosition) std::memcpy(rq.position, positionBlock, kPositionBlockSize);
    Reply rp;
    rp.data = data_;
    Outcome out = engine_.Execute(session_, rq, rp);
    if (out == Outcome::kWait) return -1;
    if (rp.hasPosition && positionBlock) std::memcpy(positionBlock, rp.position, kPositionBlockSize);
    if (rp.keyBytes && keyBuffer) std::memcpy(keyBuffer, rp.key, rp.keyBytes);
    if (rp.dataBytes && dataBuffer) std::memcpy(dataBuffer, rp.data, rp.dataBytes);
    if (dataLength) *dataLength = rp.dataLength;
    if (out == Outcome::kEndSession) End();
    return rp.status;
}

}  // namespace recmgr
