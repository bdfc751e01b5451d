#pragma once
// Shared by the parts of the NetWare client: the process's client, the
// NetWare state document of the LAN and the look-ups every call makes.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "platform/net/lan.h"
#include "platform/net/netware.h"
#include "platform/workstation/workstation.h"

namespace lan::nw {

constexpr int kStationConnections = 8;  // the shell's connection table
constexpr int kTempHandles = 255;

// A connection of a server.
struct Connection {
    std::string station;      // node address of the station, twelve hexadecimal digits
    uint32_t object = 0;      // the bindery object logged in, 0 when none
    std::string directory;    // the directory user logged in (its typed full name), "" when none
    int64_t loginTime = 0;
    std::vector<std::string> messages;       // waiting broadcasts, oldest first
    std::map<int, std::string> handles;      // temporary directory handles: number -> volume path
};

// A connection of the station's table.
struct StationConnection {
    std::string server;
    int number = 0;
};

struct Station {
    std::string boot;  // the start-up connection it was given, as the profile said it
    std::map<int, StationConnection> table;  // handle -> connection
    int primary = 0;
};

// The "netware" state document.
struct State {
    std::map<std::string, std::map<int, Connection>> servers;  // server name (upper case) -> number -> connection
    std::map<std::string, Station> stations;                    // node address -> station
};

// The process's client: the LAN and the workstation it runs on.
struct Client {
    const Description* lan = nullptr;
    ws::NetWareSection section;
    std::string station;  // node address, twelve upper-case hexadecimal digits
    bool directory = false;   // the directory client is loaded
    int directoryUser = -1;   // the directory user it is authenticated as (an index of the tree), -1: none
};

// The started client, or nullptr before a successful NwClientStartup.
const Client* Started();
// Forgets the started client (NwClientStartup makes a new one).
void Stop();
// The start of every call: its injected failure, else kNwShellNotLoaded
// before the start-up, else 0 and the client.
uint16_t Enter(const char* call, const Client*& c);

// The state as it stands; false when it cannot be read.
bool Read(State& out);
// The same, shared with the other calls while the document stays as it is; nullptr when it cannot be read.
std::shared_ptr<const State> Read();
// Runs change on the state under the lock; the state is written when it
// answers 0. Answers change's code, or kNwFailure when the state cannot be used.
uint16_t Change(const std::function<uint16_t(State&)>& change);

std::string Key(const std::string& serverName);  // a server's key in the state

// What a connection handle of the station stands for.
struct Target {
    const FileServer* server = nullptr;
    int number = 0;
    int handle = 0;
    const Connection* connection = nullptr;  // in the state it was found in
};
// Resolves a handle against a state read; kNwInvalidConnection when the station has no such connection.
uint16_t Resolve(const Client& c, const State& s, uint16_t handle, Target& out);
// The station's handle of its connection to a server (0 when none).
int HandleOf(const Client& c, const State& s, const std::string& server);

// The host path of a volume-form path ("SYS:PUBLIC\X"), "" when its volume is unknown.
std::string HostOf(const FileServer& fs, const std::string& volumePath);
// The same with what stat(2) says of it, looked at in the resolution's walk.
dos::HostEntry HostEntryOf(const FileServer& fs, const std::string& volumePath);
// "SYS:PUBLIC\X" with the volume named as the description names it and the
// components cleaned (., .., separators); false when it is no volume path.
bool Normalise(const FileServer& fs, const std::string& volumePath, std::string& out);

// Copies text into out (size bytes), cut, NUL-ended.
void Put(char* out, size_t size, const std::string& text);
// Object types between the bindery's numbers and the calls' byte order.
inline uint16_t Swap(uint16_t t) { return uint16_t((t >> 8) | (t << 8)); }
// The password check of logins: the text upper-cased, against the crypt(3) hash.
bool PasswordMatches(const BinderyObject& o, const char* password);

}  // namespace lan::nw
