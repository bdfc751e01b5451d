// The engine's sessions, the handles they hold on open files, and single-record
// locks: each lock belongs to one handle, goes with it, and a waiting lock that
// would wait for itself, through the chain of parked waits, is refused.
#include <cstdint>
#include <vector>

#include "platform/recmgr/engine_internal.h"

namespace recmgr {
using namespace detail;

void Engine::Impl::ReleaseLock(OpenFile& f, uint32_t handle) {
    auto it = f.lockOf.find(handle);
    if (it == f.lockOf.end()) return;
    f.lockOwner.erase(it->second);
    f.lockOf.erase(it);
    ++lockEpoch;
}

void Engine::Impl::ReleaseRecordLock(OpenFile& f, int64_t id) {
    auto it = f.lockOwner.find(id);
    if (it == f.lockOwner.end()) return;
    f.lockOf.erase(it->second);
    f.lockOwner.erase(it);
    ++lockEpoch;
}

// The handle holding the record's lock, 0 when none.
uint32_t Engine::Impl::LockHolder(const OpenFile& f, int64_t id) {
    auto it = f.lockOwner.find(id);
    return it == f.lockOwner.end() ? 0 : it->second;
}

// Whether waiting for the owner's lock would wait for `self`, through the chain of parked waits.
bool Engine::Impl::WouldDeadlock(SessionId self, SessionId owner) const {
    for (size_t steps = 0; steps <= waitingFor.size(); ++steps) {
        if (owner == self) return true;
        auto it = waitingFor.find(owner);
        if (it == waitingFor.end()) return false;
        uint32_t holder = LockHolder(*it->second.file, it->second.record);
        auto h = handles.find(holder);
        if (holder == 0 || h == handles.end()) return false;  // that wait is over
        owner = h->second.session;
    }
    return true;
}

LockTake Engine::Impl::TakeLock(SessionId s, OpenFile& f, uint32_t hid, int64_t id, LockKind kind) {
    uint32_t holder = LockHolder(f, id);
    if (holder != 0 && holder != hid) {
        if (kind == LockKind::kNoWait) return LockTake::kHeld;
        SessionId owner = handles[holder].session;
        if (WouldDeadlock(s, owner)) return LockTake::kDeadlock;
        waitingFor[s] = Wait{&f, id};
        return LockTake::kWait;
    }
    f.lockOwner[id] = hid;
    f.lockOf[hid] = id;
    return LockTake::kTaken;
}

void Engine::Impl::CloseHandle(uint32_t id) {
    auto it = handles.find(id);
    if (it == handles.end()) return;
    OpenFile* f = it->second.file;
    SessionId s = it->second.session;
    ReleaseLock(*f, id);
    if (--f->users[s] == 0) f->users.erase(s);
    if (f->exclusive == s && !f->users.count(s)) f->exclusive = 0;
    handles.erase(it);
    auto si = sessions.find(s);
    if (si != sessions.end()) si->second.handles.erase(id);
    if (--f->handles == 0) MakeIdle(f);
}

void Engine::Impl::EndSession(SessionId s) {
    auto it = sessions.find(s);
    if (it == sessions.end()) return;
    std::vector<uint32_t> ids(it->second.handles.begin(), it->second.handles.end());
    for (uint32_t id : ids) CloseHandle(id);
    sessions.erase(s);
    waitingFor.erase(s);
    ++lockEpoch;
}

Handle* Engine::Impl::HandleFor(SessionId s, const PositionState& p, uint32_t& id) {
    if (p.magic != kPositionMagic || p.instance != instance) return nullptr;
    auto it = handles.find(p.handle);
    if (it == handles.end() || it->second.session != s) return nullptr;
    id = p.handle;
    return &it->second;
}

SessionId Engine::OpenSession() {
    SessionId id = impl_->nextSession++;
    impl_->sessions[id];
    return id;
}

void Engine::CloseSession(SessionId session) { impl_->EndSession(session); }

size_t Engine::SessionCount() const { return impl_->sessions.size(); }

uint64_t Engine::LockEpoch() const { return impl_->lockEpoch; }

}  // namespace recmgr
