#pragma once
// Starting a resident record manager (the server or the requester): the
// runtime directory's lock and socket, the detached process, and the answer
// to the starting process.
#include <functional>
#include <string>

namespace recmgr {

// Runs as main() of a resident program named name: exits 0 at once when a
// record manager answers already; otherwise detaches, takes the runtime
// directory's lock, listens on btrieve.sock, runs setup (in the detached
// process; an error text it returns is reported and ends the start) and then
// serve(listenFd, socketPath), whose result is the detached process's exit
// code. The starting process returns 0 as soon as the socket listens, else 1
// after a message on the error stream.
int RunResident(const char* name, const std::function<std::string()>& setup,
                const std::function<int(int listenFd, const std::string& socketPath)>& serve);

}  // namespace recmgr
