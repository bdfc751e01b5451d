// kuvdb: the administration tool of the dataset files, through the running
// record manager.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "dataset/dataset.h"
#include "platform/recmgr/client.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/status.h"
#include "tools/kuvdb/catalogue.h"

namespace {

using namespace kuvdb;
using namespace recmgr;

constexpr int kFailed = 1;    // the record manager refused, or is not there
constexpr int kBadInput = 2;  // the command line or the input is wrong

void Usage() {
    std::fprintf(stderr,
                 "usage: kuvdb create DATASET.DSD [NUMBER...] [--replace]\n"
                 "       kuvdb create DATASET.DSD NUMBER --record LENGTH [--page SIZE] [--file-flags N]\n"
                 "                    [--key SEGMENT[+SEGMENT...]]... [--replace]\n"
                 "       kuvdb create DATASET.DSD NUMBER --spec HEX [--replace]\n"
                 "       kuvdb dump DATASET.DSD NUMBER [--hex]\n"
                 "       kuvdb insert DATASET.DSD NUMBER [--hex]   (records on standard input)\n"
                 "       kuvdb stop\n"
                 "a SEGMENT is POSITION:LENGTH[:TYPE[:FLAGS]]: position from 1, TYPE string, integer,\n"
                 "zstring, unsigned or autoinc, FLAGS d (duplicates), m (modifiable), r (descending);\n"
                 "create refuses a file that exists unless --replace makes it anew, empty\n");
}

int Bad(const std::string& text) {
    std::fprintf(stderr, "kuvdb: %s\n", text.c_str());
    return kBadInput;
}

// The refusal's line, with `more` (from "; ...") after it.
int Refused(const std::string& what, int16_t status, const std::string& more = "") {
    if (status == kNotLoaded)
        std::fprintf(stderr, "kuvdb: %s: the record manager does not answer (start btrieve)%s\n", what.c_str(),
                     more.c_str());
    else
        std::fprintf(stderr, "kuvdb: %s: status %d (%s)%s\n", what.c_str(), status, StatusText(status),
                     more.c_str());
    return kFailed;
}

bool ParseNumber(const std::string& text, long lo, long hi, long& out) {
    if (text.empty() || text.size() > 9) return false;
    size_t i = 0;
    if (text[0] == '-') i = 1;
    if (i == text.size()) return false;
    for (; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    out = std::stol(text);
    return out >= lo && out <= hi;
}

bool FileName(const std::string& dataset, long number, std::string& name, std::string& error) {
    char out[kDatasetFileNameSize];
    if (!MakeDatasetFileName(dataset.c_str(), out, "B", int16_t(number))) {
        error = "no file " + std::to_string(number) + " can be named for \"" + dataset +
                "\" (base name of at most 6 characters, name of at most 63)";
        return false;
    }
    name = out;
    return true;
}

struct OpenFile {
    uint8_t pos[kPositionBlockSize] = {};
    bool open = false;
    uint16_t recordLength = 0;
    std::string name;
    ~OpenFile() {
        if (open) {
            uint16_t len = 0;
            Call(kOpClose, pos, nullptr, &len, nullptr, 0);
        }
    }
    int16_t Open(const std::string& file, int8_t mode) {
        name = file;
        std::vector<char> key(file.begin(), file.end());
        key.push_back('\0');
        uint16_t len = 0;
        int16_t st = Call(kOpOpen, pos, nullptr, &len, key.data(), mode);
        if (st != kOk) return st;
        open = true;
        uint8_t stat[16 + 16 * 256];
        len = sizeof stat;
        uint8_t scratch[256];
        st = Call(kOpStat, pos, stat, &len, scratch, 0);
        if (st == kOk) std::memcpy(&recordLength, stat, 2);
        return st;
    }
};

int AlreadyExists(const std::string& name) {
    std::fprintf(stderr, "kuvdb: create %s: the file already exists (--replace makes it anew, empty)\n",
                 name.c_str());
    return kFailed;
}

// Whether the record manager finds a file of that name: 1 yes, 0 not seen (the create
// decides), or the exit code of the message it printed. A damaged or locked file counts.
int Exists(const std::string& name) {
    OpenFile f;
    int16_t st = f.Open(name, -2);
    if (st == kNotLoaded) return Refused("create " + name, st);
    return f.open || st == kIoError || st == kNotRecordManagerFile || st == kFileLocked;
}

int Create(std::vector<std::string> args) {
    // --replace may stand anywhere but as the value of an option.
    bool replace = false;
    for (size_t i = 0; i < args.size();) {
        bool value = i > 0 && (args[i - 1] == "--record" || args[i - 1] == "--page" ||
                               args[i - 1] == "--file-flags" || args[i - 1] == "--key" || args[i - 1] == "--spec");
        if (args[i] == "--replace" && !value) {
            replace = true;
            args.erase(args.begin() + long(i));
        } else {
            ++i;
        }
    }
    if (args.size() < 1) return Usage(), kBadInput;
    const std::string dataset = args[0];
    std::vector<long> numbers;
    size_t i = 1;
    for (; i < args.size() && args[i].rfind("--", 0) != 0; ++i) {
        long n = 0;
        if (!ParseNumber(args[i], 0, kLargestFileNumber, n)) return Bad("not a file number: \"" + args[i] + "\"");
        numbers.push_back(n);
    }
    // An explicit specification.
    bool explicitSpec = i < args.size();
    std::vector<uint8_t> spec;
    if (explicitSpec) {
        if (numbers.size() != 1) return Bad("an explicit specification needs exactly one file number");
        long record = -1, page = 4096, flags = 0;
        std::vector<KeyDef> keys;
        bool rawSpec = false;
        for (; i < args.size(); ++i) {
            const std::string& opt = args[i];
            if (i + 1 >= args.size()) return Bad(opt + " needs a value");
            const std::string& value = args[++i];
            if (opt == "--record") {
                if (!ParseNumber(value, 1, 65535, record)) return Bad("record length out of range: " + value);
            } else if (opt == "--page") {
                if (!ParseNumber(value, 0, 65535, page)) return Bad("page size out of range: " + value);
            } else if (opt == "--file-flags") {
                if (!ParseNumber(value, 0, 65535, flags)) return Bad("file flags out of range: " + value);
            } else if (opt == "--key") {
                KeyDef key;
                std::string error;
                if (!ParseKeyText(value, key, error)) return Bad(error);
                keys.push_back(key);
            } else if (opt == "--spec") {
                if (!FromHex(value, spec) || spec.empty()) return Bad("--spec needs hex digits");
                rawSpec = true;
            } else {
                return Bad("unknown option " + opt);
            }
        }
        if (rawSpec && (record >= 0 || !keys.empty())) return Bad("--spec stands alone");
        if (!rawSpec) {
            if (record < 0) return Bad("an explicit specification needs --record");
            spec = CreateSpecOf(uint16_t(record), uint16_t(page), uint16_t(flags), keys);
        }
        if (spec.size() > 65535) return Bad("specification too long");
    } else if (numbers.empty()) {
        for (const FileDef& def : Catalogue()) numbers.push_back(def.number);
        if (numbers.empty()) return Bad("the catalogue knows no files: give a number and a specification");
    }
    // Every file is named, specified and found missing before the first is made.
    std::vector<std::string> names;
    std::vector<std::vector<uint8_t>> specs;
    for (long n : numbers) {
        std::string name, error;
        if (!FileName(dataset, n, name, error)) return Bad(error);
        std::vector<uint8_t> bytes = spec;
        if (!explicitSpec) {
            const FileDef* def = FindCatalogueFile(int16_t(n));
            if (!def)
                return Bad("file " + std::to_string(n) + " is not in the catalogue: give --record and --key, or --spec");
            bytes = CreateSpecOf(def->length, def->pageSize, def->fileFlags, def->keys);
        }
        names.push_back(name);
        specs.push_back(std::move(bytes));
    }
    if (!replace)
        for (const std::string& name : names) {
            int found = Exists(name);
            if (found == 1) return AlreadyExists(name);
            if (found) return found;
        }
    for (size_t k = 0; k < names.size(); ++k) {
        std::vector<char> key(names[k].begin(), names[k].end());
        key.push_back('\0');
        uint16_t len = uint16_t(specs[k].size());
        // Key number -1: the record manager itself refuses a file that exists.
        int16_t st = Call(kOpCreate, nullptr, specs[k].data(), &len, key.data(), int8_t(replace ? 0 : -1));
        if (st == kFileAlreadyExists) return AlreadyExists(names[k]);
        if (st != kOk) return Refused("create " + names[k], st);
    }
    return 0;
}

// The common arguments of dump and insert: DATASET NUMBER [--hex]. Opens the file in the
// given mode and checks that the catalogue's field names fit its records. Returns 0, or the
// exit code of the message it printed.
struct RecordFileArgs {
    bool hex = false;
    std::string name;
    const FileDef* def = nullptr;
};

int OpenRecordFile(const std::vector<std::string>& args, int8_t mode, RecordFileArgs& a, OpenFile& f) {
    std::vector<std::string> rest;
    for (const auto& arg : args) {
        if (arg == "--hex") a.hex = true;
        else if (arg.rfind("--", 0) == 0) return Bad("unknown option " + arg);
        else rest.push_back(arg);
    }
    long n = 0;
    if (rest.size() != 2) return Usage(), kBadInput;
    if (!ParseNumber(rest[1], 0, kLargestFileNumber, n)) return Bad("not a file number: \"" + rest[1] + "\"");
    std::string error;
    if (!FileName(rest[0], n, a.name, error)) return Bad(error);
    a.def = FindCatalogueFile(int16_t(n));
    if (!a.hex && !a.def) return Bad("file " + std::to_string(n) + " has no field names in the catalogue: use --hex");
    int16_t st = f.Open(a.name, mode);
    if (st != kOk) return Refused("open " + a.name, st);
    if (!a.hex && a.def->length != f.recordLength)
        return Bad(a.name + " has records of " + std::to_string(f.recordLength) + " bytes, the catalogue's " +
                   std::to_string(a.def->length) + ": use --hex");
    return 0;
}

int Dump(const std::vector<std::string>& args) {
    RecordFileArgs a;
    OpenFile f;
    if (int rc = OpenRecordFile(args, -2, a, f)) return rc;
    const bool hex = a.hex;
    const FileDef* def = a.def;
    const std::string& name = a.name;
    int16_t st = kOk;
    std::vector<uint8_t> rec(f.recordLength);
    uint8_t key[256];
    for (int16_t op = kOpStepFirst;; op = kOpStepNext) {
        uint16_t len = f.recordLength;
        st = Call(op, f.pos, rec.data(), &len, key, 0);
        if (st == kEndOfFile) break;
        if (st != kOk) return Refused("read " + name, st);
        std::string line = hex ? ToHex(rec.data(), rec.size()) : RecordToJson(*def, rec.data());
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : kFailed;
}

// Deletes the records at the positions given; returns how many are left.
size_t TakeBack(OpenFile& f, const std::vector<uint32_t>& positions) {
    size_t left = 0;
    std::vector<uint8_t> rec(std::max<size_t>(f.recordLength, sizeof(uint32_t)));
    uint8_t key[256];
    for (uint32_t at : positions) {
        std::memcpy(rec.data(), &at, sizeof at);
        uint16_t len = uint16_t(rec.size());
        int16_t st = Call(kOpGetDirect, f.pos, rec.data(), &len, key, 0);
        if (st == kOk) {
            len = 0;
            st = Call(kOpDelete, f.pos, nullptr, &len, nullptr, 0);
        }
        if (st != kOk) ++left;
    }
    return left;
}

int Insert(const std::vector<std::string>& args) {
    RecordFileArgs a;
    OpenFile f;
    if (int rc = OpenRecordFile(args, 0, a, f)) return rc;
    const bool hex = a.hex;
    const FileDef* def = a.def;
    const std::string& name = a.name;
    std::string error;
    // Every line is checked before anything is written.
    std::vector<std::vector<uint8_t>> records;
    std::vector<size_t> lines;
    std::string line;
    for (size_t number = 1; std::getline(std::cin, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        std::vector<uint8_t> rec;
        if (hex) {
            if (!FromHex(line, rec) || rec.size() != f.recordLength)
                return Bad("line " + std::to_string(number) + ": needs " + std::to_string(f.recordLength * 2) +
                           " hex digits");
        } else if (!RecordFromJson(*def, line, rec, error)) {
            return Bad("line " + std::to_string(number) + ": " + error);
        }
        records.push_back(std::move(rec));
        lines.push_back(number);
    }
    // A line the record manager refuses takes back the lines inserted before it, by their positions.
    std::vector<uint32_t> inserted;
    uint8_t key[256];
    for (size_t i = 0; i < records.size(); ++i) {
        const std::string what = "line " + std::to_string(lines[i]) + ": insert into " + name;
        uint16_t len = f.recordLength;
        int16_t st = Call(kOpInsert, f.pos, records[i].data(), &len, key, 0);
        bool placed = st == kOk;
        if (placed) {
            uint32_t at = 0;
            len = sizeof at;
            st = Call(kOpGetPosition, f.pos, &at, &len, key, 0);
            if (st == kOk) {
                inserted.push_back(at);
                continue;
            }
        }
        size_t left = TakeBack(f, inserted) + (placed ? 1 : 0);
        std::string more = left == 0 ? "; nothing was inserted"
                                     : "; " + std::to_string(left) + " of the " +
                                           std::to_string(inserted.size() + (placed ? 1 : 0)) +
                                           " records inserted could not be removed";
        return Refused(placed ? what + " (reading its position)" : what, st, more);
    }
    return 0;
}

int Stop() {
    uint16_t len = 0;
    int16_t st = Call(kOpStop, nullptr, nullptr, &len, nullptr, 0);
    if (st != kOk) return Refused("stop", st);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        Usage();
        return kBadInput;
    }
    std::string command = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "create") return Create(args);
    if (command == "dump") return Dump(args);
    if (command == "insert") return Insert(args);
    if (command == "stop") {
        if (!args.empty()) return Bad("stop takes no arguments");
        return Stop();
    }
    if (command == "-h" || command == "--help") {
        Usage();
        return 0;
    }
    std::fprintf(stderr, "kuvdb: unknown command \"%s\"\n", command.c_str());
    Usage();
    return kBadInput;
}
