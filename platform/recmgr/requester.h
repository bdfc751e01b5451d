#pragma once
// The requester's service: local sessions on the record manager's socket, each
// forwarded over its own sealed TCP connection to the record-manager server.
#include <string>

#include "platform/recmgr/seal.h"

namespace recmgr {

struct RequesterConfig {
    std::string server;  // HOST:PORT
    seal::Key key;
};

// Serves local sessions on the listening Unix-domain socket as the server does
// (connections of other users refused; operation 25 ends the caller's session,
// and the requester ends once that has been asked and no session is left; SIGTERM
// or SIGINT end it too). Each session gets its connection to the server at its
// first call that needs one, and again at the next call after it was lost (a
// call that finds no server answers 20). Open and create name their file in
// network form (netpath.h); a file on no network drive gets 11. Version (26) is
// answered here. Returns the exit code.
int ServeRequester(int listenFd, const std::string& socketPath, const RequesterConfig& config);

}  // namespace recmgr
