#pragma once
// The simulated LAN that every workstation on this machine shares: its
// description (what is there), its state (what is happening), and the test
// hooks of the client libraries that answer from it (failures and counters).
//
// The description is a JSON file named by the workstation profile's [network]
// lan; it is read once per process and never changed by the clients. The
// state is a directory beside it ([network] lan_state), one JSON document per
// concern, each changed under one file lock, so that what one workstation
// does is seen by the others. Network types add their own parts of the
// description and their own state documents.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/net/lanman_domain.h"
#include "platform/net/vinesdesc.h"

namespace lan {

// ---- The description ----------------------------------------------------------

// NetWare bindery object types, as the bindery numbers them (the client calls
// take them with their two bytes exchanged: 0100h a user).
constexpr uint16_t kObjectUser = 1;
constexpr uint16_t kObjectGroup = 2;
constexpr uint16_t kObjectFileServer = 4;

// Trustee rights.
constexpr uint16_t kRightRead = 0x01;
constexpr uint16_t kRightWrite = 0x02;
constexpr uint16_t kRightCreate = 0x08;
constexpr uint16_t kRightErase = 0x10;
constexpr uint16_t kRightAccessControl = 0x20;
constexpr uint16_t kRightFileScan = 0x40;
constexpr uint16_t kRightModify = 0x80;
constexpr uint16_t kRightSupervisory = 0x100;
constexpr uint16_t kAllRights = 0x1FB;

constexpr int kMaxSectorsPerBlock = 64;  // 64 x 512 bytes still fits a 16-bit bytes-per-block field
constexpr size_t kMaxObjectName = 47;    // bindery and server names
constexpr size_t kMaxVolumeName = 15;

struct Volume {
    int number = 0;
    std::string name;       // as written; compared without regard to case
    std::string directory;  // the host directory that holds its files
    int sectorsPerBlock = 8;
    bool removable = false, hashed = true, cached = true;
};

struct BinderyObject {
    uint32_t id = 0;
    std::string name;      // as written; compared without regard to case
    uint16_t type = 0;     // kObjectUser, kObjectGroup, kObjectFileServer or another bindery type
    std::string password;  // a crypt(3) hash; empty: no password
    std::vector<uint32_t> groups;   // a user's groups, in the order written
    std::vector<uint32_t> members;  // a group's members, in the order of the objects
};

struct Trustee {
    int volume = 0;                  // index into FileServer::volumes
    std::vector<std::string> path;   // directories (and a file) below the volume's root, upper case
    uint32_t object = 0;             // a user or group
    uint16_t rights = 0;
};

struct FileServer {
    std::string name;
    int major = 3, minor = 11, revision = 0;
    int maxConnections = 250;
    uint8_t network[4] = {};
    uint8_t node[6] = {};
    std::vector<Volume> volumes;      // in the order written
    int volumeSlots = 32;             // the volume count the server reports
    std::vector<BinderyObject> objects;
    std::vector<Trustee> trustees;
    std::map<std::string, uint32_t> owners;  // host user name -> bindery user

    const Volume* FindVolume(const std::string& name) const;
    const Volume* VolumeNumber(int number) const;
    const BinderyObject* FindObject(const std::string& name, uint16_t type) const;  // type 0xFFFF: any
    const BinderyObject* ObjectId(uint32_t id) const;
    // The user named SUPERVISOR (nullptr when the bindery has none).
    const BinderyObject* Supervisor() const;
};

struct DirectoryTree;  // platform/net/ndstree.h

struct Description {
    std::string path;      // the file it was read from
    std::string stateDir;  // where its state lives
    std::vector<FileServer> servers;
    LanManDomain lanman;  // its "lanman" key
    std::shared_ptr<const DirectoryTree> directory;  // the "directory" key's tree; nullptr when none
    VinesNetwork vines;    // its "vines" part (vinesdesc.h)

    const FileServer* FindServer(const std::string& name) const;
};

// Reads and checks a description. false and one line saying what is wrong
// ("servers[0] FS1: volume SYS: ...") when it cannot be used.
bool LoadDescription(const std::string& path, Description& out, std::string& error);

// The description the workstation profile names, read at the first call of the
// process. nullptr when there is none or it cannot be used; error then holds
// one line naming the file and the fault ("" when the profile names none).
const Description* CurrentLan(std::string* error = nullptr);
// Forgets the description read (tests; the next CurrentLan reads it again).
void ForgetLan();

// Compares two names without regard to case (ASCII).
bool SameName(const std::string& a, const std::string& b);
// The components of a DOS or volume path, upper-cased.
std::vector<std::string> PathComponents(const std::string& path);

// ---- The state ------------------------------------------------------------------
//
// The state directory is the user's: made with mode 0700 when missing; one
// that exists must belong to the user, and loses write for group and others.
// Documents are written 0600 and read only as regular files of at most
// kMaxStateDocument bytes.

constexpr long kMaxStateDocument = 16L << 20;

// Runs change on the state document name (an empty object when it does not
// exist yet) under the state directory's lock, and writes it back when change
// answers true. false and error set when the state cannot be read or written.
bool UpdateState(const Description& lan, const std::string& name, const std::function<bool(nlohmann::json&)>& change,
                 std::string* error = nullptr);
// The document as it stands (an empty object when it does not exist).
bool ReadState(const Description& lan, const std::string& name, nlohmann::json& out, std::string* error = nullptr);
// Its text as it stands ("{}" when it does not exist), for callers that keep
// what they made of the last text they read.
bool ReadStateText(const Description& lan, const std::string& name, std::string& out, std::string* error = nullptr);
// The same text as kept since it was last read, and a number that is the same
// as long as the text is: the file is read again only when its identity (its
// inode, size and times) changed.
bool ReadStateShared(const Description& lan, const std::string& name, std::shared_ptr<const std::string>& out,
                     uint64_t& version, std::string* error = nullptr);

// While one lives on a thread, each document read there is checked for a
// change once: the calls that make one operation of a caller see one state.
// Changes made under the lock always start from the document as it stands.
class StateBatch {
public:
    StateBatch();
    ~StateBatch();
    StateBatch(const StateBatch&) = delete;
    StateBatch& operator=(const StateBatch&) = delete;
};

// ---- Test hooks -------------------------------------------------------------------

// Makes a client call fail: the count-th call of that name from now (1: the
// next) answers code and does nothing else; count 0: every call until the
// faults are cleared.
void FailCall(const std::string& call, int32_t code, int count = 1);
void ClearFaults();
// Every client call starts here: counts the call and answers the code it is to
// fail with, or 0.
int32_t EnterCall(const char* call);
// Calls made by name since the counters were reset.
long CallCount(const std::string& call);

// Counters of what must balance: "attach" and "detach", "temp-handle" and
// "release-handle"; and "state read", the state documents read from their files.
void Count(const char* counter, long delta = 1);
long Counter(const std::string& counter);
// Clears the counters and the call counts.
void ResetCounters();

}  // namespace lan
