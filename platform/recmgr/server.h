#pragma once
// The resident record manager's service loop.
#include <string>

namespace recmgr {

// Serves sessions on a listening Unix-domain socket (one connection, one
// session) until operation 25 has been asked and no session is left, or until
// SIGTERM or SIGINT. Connections from other users are refused. The socket file
// is removed before the last reply leaves. Returns the exit code.
// cacheBudget: the memory of the files' page caches together (Engine::SetCacheBudget).
int Serve(int listenFd, const std::string& socketPath, size_t cacheBudget);

}  // namespace recmgr
