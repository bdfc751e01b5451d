#pragma once
// The record manager's TCP settings and sockets: [recmgr] listen on the server's
// machine, [recmgr] server on a workstation, [recmgr] key on both.
#include <string>

#include "platform/recmgr/seal.h"

namespace recmgr::tcp {

// Loads the key file [recmgr] key names. "" on success, else a message (no key
// named, or the file cannot be used).
std::string LoadProfileKey(seal::Key& key);

// Splits "HOST:PORT" ("[V6ADDRESS]:PORT" too), or a bare port, which stands for
// the loopback address. false when the text is neither.
bool SplitAddress(const std::string& text, std::string& host, std::string& port);

// A listening socket (non-blocking) on the address; -1 and error set when it cannot listen.
int Listen(const std::string& address, std::string& error);
// A connected socket (blocking, TCP_NODELAY), given up after timeoutMs; -1 when
// there is none.
int Connect(const std::string& address, int timeoutMs);

}  // namespace recmgr::tcp
