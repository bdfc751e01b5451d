#pragma once
// The resident record manager's service loop.
#include <string>
#include <vector>

#include "platform/recmgr/netpath.h"
#include "platform/recmgr/seal.h"

namespace recmgr {

// The server role: sessions of requesters over TCP.
struct RemoteService {
    int listenFd = -1;                    // a listening TCP socket
    seal::Key key;                        // the key requesters must prove
    std::vector<netpath::Served> served;  // what their open and create may name
};

// Serves sessions on a listening Unix-domain socket (one connection, one
// session) until operation 25 has been asked and no session is left, or until
// SIGTERM or SIGINT. Connections from other users are refused. The socket file
// is removed before the last reply leaves. Returns the exit code.
// cacheBudget: the memory of the files' page caches together (Engine::SetCacheBudget).
// remote, when given, also serves requesters on its TCP socket: each connection
// authenticates within a few seconds or is dropped, then is a session like a
// local one whose files are named in network form (netpath.h) among what is
// served (status 11 for anything else) and whose frames are sealed (seal.h); a
// frame that fails its check or is malformed ends that connection only. A
// requester's operation 25 ends its session and leaves the server running.
int Serve(int listenFd, const std::string& socketPath, size_t cacheBudget, const RemoteService* remote = nullptr);

}  // namespace recmgr
