// The capture hooks driven directly: each call goes through Int21Hook with a
// previous handler that makes the real file call.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "agents/fileact/capture.h"
#include "agents/fileact/resident/hook.h"
#include "agents/fileact/resident/statefile.h"
#include "platform/testing/tempdir.h"

namespace fileact {
namespace {

// 14:05:09 on 3 February 2025, local time.
std::time_t FixedClock() {
    std::tm t{};
    t.tm_year = 125;
    t.tm_mon = 1;
    t.tm_mday = 3;
    t.tm_hour = 14;
    t.tm_min = 5;
    t.tm_sec = 9;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// The fixed part's fields, unpacked (the packed ones are not bound by reference).
struct Time {
    int hour, minute, second, month, day, year;
};
struct Fields {
    unsigned restLength, type, dosAttributes, connection, accessFlags;
    uint32_t sizeAtOpen, sizeAtClose;
    uint8_t node[6];
    Time operationTime, closeTime;
};
Time Unpack(const CaptureTime& t) { return {t.hour, t.minute, t.second, t.month, t.day, t.year}; }

struct Record {
    Fields fixed;
    std::vector<std::string> strings;
    uint32_t offset;
};

class Hook : public ::testing::Test {
public:
    kuvtest::TempDir dir{"kuvhook"};
    std::string capture = dir.path() + "/FILE.DAT";
    std::unique_ptr<ResidentState> state = std::make_unique<ResidentState>();
    ResidentCopy copy;
    // What the previous handler reads, writes and answers.
    std::string toWrite = "data";
    long execResult = 0;
    std::atomic<int> previousCalls{0};

    void SetUp() override {
        int fd = ::open(capture.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        ASSERT_TRUE(WriteCaptureHeader(fd, MakeCaptureHeader(std::tm{})));
        ::close(fd);
        std::memcpy(state->magic, "KUVFMON", 8);
        state->layoutSize = sizeof(ResidentState);
        state->enabled = 1;
        state->sizeLimit = 500;
        std::snprintf(state->captureHost, sizeof state->captureHost, "%s", capture.c_str());
        copy.state = state.get();
        copy.clock = FixedClock;
        copy.recheckMs = 0;  // the capture file's name is checked at every record
    }
    void TearDown() override {
        EXPECT_FALSE(HookBusy(copy)) << "busy left set";
        ForgetCaptureFiles(copy);
    }

    std::string P(const std::string& name) const { return dir.path() + "/" + name; }
    void Make(const std::string& name, const std::string& text) {
        int fd = ::open(P(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_EQ(::write(fd, text.data(), text.size()), ssize_t(text.size()));
        ::close(fd);
    }

    static void RealDos(Int21Call& c, void* context) {
        Hook& t = *static_cast<Hook*>(context);
        ++t.previousCalls;
        long r = -1;
        errno = 0;
        switch (c.ax >> 8) {
            case kDosCreate: r = ::open(c.name, O_RDWR | O_CREAT | O_TRUNC, 0644); break;
            case kDosOpen: r = ::open(c.name, (c.ax & 0xFF) ? O_RDWR : O_RDONLY); break;
            case kDosClose: r = ::close(c.bx); break;
            case kDosRead: {
                char two[2];
                r = ::read(c.bx, two, 2);
                break;
            }
            case kDosWrite: r = ::write(c.bx, t.toWrite.data(), t.toWrite.size()); break;
            case kDosDelete: r = ::unlink(c.name); break;
            case kDosDuplicate: r = c.closes >= 0 ? ::dup2(c.bx, c.closes) : ::dup(c.bx); break;
            case kDosExecute:
                r = t.execResult;
                if (r < 0) errno = ENOENT;
                break;
            case kDosRename: r = ::rename(c.name, c.newName); break;
            case kDosCommit: r = ::fsync(c.bx); break;
            default: r = 0; break;
        }
        c.error = errno;
        c.result = r;
        c.carry = r < 0;
    }

    Int21Call Run(Int21Call c) {
        Int21Hook(copy, c, RealDos, this);
        return c;
    }
    int Open(const std::string& name, bool write = false) {
        Int21Call c;
        c.ax = uint16_t(kDosOpen << 8 | (write ? 2 : 0));
        std::string path = P(name);
        c.name = path.c_str();
        return int(Run(c).result);
    }
    long Handle(uint8_t function, int fd) {
        Int21Call c;
        c.ax = uint16_t(function << 8);
        c.bx = fd;
        return Run(c).result;
    }

    std::string CaptureBytes() {
        std::string out;
        int fd = ::open(capture.c_str(), O_RDONLY);
        char b[4096];
        ssize_t n;
        while ((n = ::read(fd, b, sizeof b)) > 0) out.append(b, size_t(n));
        ::close(fd);
        return out;
    }
    std::vector<Record> Records() {
        std::vector<Record> out;
        int fd = ::open(capture.c_str(), O_RDONLY);
        CaptureReader reader{fd};
        EXPECT_TRUE(reader.SkipHeader());
        uint8_t b[kMaxCaptureRecord];
        size_t size = 0;
        uint32_t at = kCaptureHeaderSize;
        while (reader.Next(b, size) == CaptureRead::kRecord) {
            Record r;
            CaptureFixed f;
            std::memcpy(&f, b, sizeof f);
            r.fixed = {f.restLength, f.type, f.dosAttributes, f.connection, f.accessFlags, f.sizeAtOpen, f.sizeAtClose, {},
                       Unpack(f.operationTime), Unpack(f.closeTime)};
            std::memcpy(r.fixed.node, f.node, 6);
            r.offset = at;
            at += uint32_t(size);
            CaptureStringView v;
            int wanted = r.fixed.type == kCaptureProgramStart || r.fixed.type == kCaptureRename ? 5 : 4;
            EXPECT_TRUE(ParseCaptureStrings(b, size, wanted, v));
            for (int k = 0; k < v.count; ++k) r.strings.emplace_back(v.text[k]);
            out.push_back(r);
        }
        ::close(fd);
        return out;
    }
};

// The size at close: a handle opened for reading only, never written, closes
// with its size at open, what else changes the file meanwhile; any other
// handle closes (and commits) with the file's size then.
TEST_F(Hook, SizeAtCloseIsReadOnlyWhenTheHandleCouldChangeTheFile) {
    struct Case {
        const char* what;
        bool openWrite;
        uint8_t end;  // what ends the record: close, commit, or a duplicate onto the handle
        uint32_t sizeAtClose;
    };
    enum { kClose, kCommit, kReplaced };
    const Case cases[] = {
        {"read only, closed", false, kClose, 5},
        {"read only, committed", false, kCommit, 5},
        {"read only, replaced by a duplicate", false, kReplaced, 5},
        {"read and write, closed", true, kClose, 12},
        {"read and write, committed", true, kCommit, 12},
        {"read and write, replaced by a duplicate", true, kReplaced, 12},
    };
    for (const Case& c : cases) {
        Make("S.TXT", "hello");
        const size_t before = Records().size();
        int fd = Open("S.TXT", c.openWrite);
        ASSERT_GE(fd, 0) << c.what;
        // Another program lengthens the file.
        int other = ::open(P("S.TXT").c_str(), O_WRONLY | O_APPEND);
        ASSERT_EQ(::write(other, " world!", 7), 7);
        ::close(other);
        int spare = ::open(P("S.TXT").c_str(), O_RDONLY);
        if (c.end == kClose) {
            EXPECT_EQ(Handle(kDosClose, fd), 0) << c.what;
        } else if (c.end == kCommit) {
            EXPECT_EQ(Handle(kDosCommit, fd), 0) << c.what;
        } else {
            Int21Call d;
            d.ax = kDosDuplicate << 8;
            d.bx = spare;
            d.closes = fd;
            EXPECT_EQ(Run(d).result, fd) << c.what;
        }
        std::vector<Record> all = Records();
        ASSERT_GT(all.size(), before) << c.what;
        EXPECT_EQ(all[before].fixed.sizeAtOpen, 5u) << c.what;
        EXPECT_EQ(all[before].fixed.sizeAtClose, c.sizeAtClose) << c.what;
        EXPECT_TRUE(all[before].fixed.accessFlags & kAccessClosed) << c.what;
        if (c.end != kClose) Handle(kDosClose, fd);
        ::close(spare);
    }
}

// Records other programs append between this program's records never take
// its completions, however many lie before its record; and of two records of
// this program alike byte for byte, each handle completes its own.
TEST_F(Hook, CompletionsFindTheirOwnRecordPastOthers) {
    Make("A.TXT", "a");
    Make("B.TXT", "bb");
    ASSERT_EQ(Handle(kDosClose, Open("A.TXT")), 0);  // a record of this program to start from
    for (int others : {0, 1, 3, 120}) {
        const size_t before = Records().size();
        // Another program's records, each like the next one of this program but for its name.
        int fd = ::open(capture.c_str(), O_WRONLY | O_APPEND);
        for (int k = 0; k < others; ++k) {
            CaptureFixed f{};
            f.type = kCaptureOpen;
            const std::string name = P("B.TX") + char('A' + k % 26);
            std::string_view strings[4] = {name, "", "", ""};
            uint8_t rec[kMaxCaptureRecord];
            const size_t n = BuildCaptureRecord(f, strings, 4, rec);
            ASSERT_EQ(::write(fd, rec, n), ssize_t(n));
        }
        ::close(fd);
        int b = Open("B.TXT", true);
        EXPECT_EQ(Handle(kDosWrite, b), 4);
        EXPECT_EQ(Handle(kDosClose, b), 0);
        std::vector<Record> all = Records();
        ASSERT_EQ(all.size(), before + size_t(others) + 1) << others;
        for (int k = 0; k < others; ++k) EXPECT_EQ(all[before + size_t(k)].fixed.accessFlags, 0) << others;
        EXPECT_EQ(all.back().strings[0], P("B.TXT")) << others;
        EXPECT_EQ(all.back().fixed.accessFlags, kAccessOpened | kAccessWritten | kAccessClosed) << others;
        EXPECT_EQ(all.back().fixed.sizeAtClose, 4u) << others;
    }
    // Two opens of one file in one second make the same record; the second closes first.
    const size_t before = Records().size();
    int first = Open("A.TXT", true), second = Open("A.TXT", true);
    EXPECT_EQ(Handle(kDosWrite, second), 4);
    EXPECT_EQ(Handle(kDosClose, second), 0);
    EXPECT_EQ(Handle(kDosRead, first), 2);
    EXPECT_EQ(Handle(kDosClose, first), 0);
    std::vector<Record> all = Records();
    ASSERT_EQ(all.size(), before + 2);
    EXPECT_EQ(all[before].fixed.accessFlags, kAccessOpened | kAccessRead | kAccessClosed);
    EXPECT_EQ(all[before + 1].fixed.accessFlags, kAccessOpened | kAccessWritten | kAccessClosed);
}

TEST_F(Hook, OpenReadWriteCloseCompletesOneRecordWithItsFlags) {
    struct Case {
        bool read, write;
        uint16_t flags;
    } cases[] = {{true, false, 0x15}, {false, true, 0x16}, {true, true, 0x17}, {false, false, 0x14}};
    Make("A.TXT", "hello");
    size_t done = 0;
    for (const Case& c : cases) {
        struct stat before{};
        ::stat(P("A.TXT").c_str(), &before);
        int fd = Open("A.TXT", true);
        ASSERT_GE(fd, 0);
        std::vector<Record> open = Records();
        ASSERT_EQ(open.size(), done + 1);
        // Before its close a record has no flags, no close size and no close time.
        EXPECT_EQ(open.back().fixed.accessFlags, 0);
        EXPECT_EQ(open.back().fixed.sizeAtClose, 0u);
        EXPECT_EQ(open.back().fixed.closeTime.year, 0);
        EXPECT_EQ(open.back().fixed.sizeAtOpen, uint32_t(before.st_size));
        if (c.read) {
            EXPECT_EQ(Handle(kDosRead, fd), 2);
        }
        if (c.write) {
            EXPECT_EQ(Handle(kDosWrite, fd), 4);
        }
        struct stat st{};
        ::fstat(fd, &st);
        EXPECT_EQ(Handle(kDosClose, fd), 0);
        std::vector<Record> r = Records();
        ASSERT_EQ(r.size(), ++done);
        const Fields& f = r.back().fixed;
        EXPECT_EQ(f.type, kCaptureOpen);
        EXPECT_EQ(f.accessFlags, c.flags);
        EXPECT_EQ(f.sizeAtClose, uint32_t(st.st_size));
        EXPECT_EQ(f.dosAttributes, 0x20);
        EXPECT_EQ(f.operationTime.hour, 14);
        EXPECT_EQ(f.operationTime.second, 9);
        EXPECT_EQ(f.operationTime.year, 2025);
        EXPECT_EQ(f.closeTime.month, 2);
        EXPECT_EQ(f.closeTime.day, 3);
        EXPECT_EQ(r.back().strings, (std::vector<std::string>{P("A.TXT"), "", "", ""}));
    }
}

TEST_F(Hook, CommitCompletesTheRecordAndTheLaterCloseChangesNothing) {
    Make("B.DAT", "12345678");
    int fd = Open("B.DAT", true);
    Handle(kDosWrite, fd);
    ASSERT_EQ(Handle(kDosCommit, fd), 0);
    std::string afterCommit = CaptureBytes();
    std::vector<Record> r = Records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].fixed.accessFlags, 0x16);
    EXPECT_EQ(r[0].fixed.sizeAtClose, 8u);
    Handle(kDosRead, fd);
    ASSERT_EQ(Handle(kDosClose, fd), 0);
    EXPECT_EQ(CaptureBytes(), afterCommit);
}

TEST_F(Hook, DuplicatedHandlesKeepTheirPositionAndTheirOwnRecord) {
    Make("C.TXT", "abcdef");
    int fd = Open("C.TXT");
    ASSERT_EQ(Handle(kDosRead, fd), 2);
    long twin = Handle(kDosDuplicate, fd);
    ASSERT_GE(twin, 0);
    ASSERT_EQ(Handle(kDosRead, int(twin)), 2);
    ASSERT_EQ(Handle(kDosClose, int(twin)), 0);
    // The closing measured the file without moving the shared position.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 4);
    std::vector<Record> r = Records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[1].fixed.type, kCaptureDuplicate);
    EXPECT_EQ(r[1].fixed.accessFlags, 0x15);
    EXPECT_EQ(r[1].fixed.sizeAtClose, 6u);
    EXPECT_EQ(r[1].strings, (std::vector<std::string>{"", "", "", ""}));
    EXPECT_EQ(r[0].fixed.accessFlags, 0) << "the original stays open";
    Handle(kDosClose, fd);
    EXPECT_EQ(Records()[0].fixed.accessFlags, 0x15);
}

TEST_F(Hook, DuplicateOntoAnOpenHandleCompletesTheReplacedRecord) {
    Make("D1.TXT", "one");
    Make("D2.TXT", "second");
    int a = Open("D1.TXT");
    int b = Open("D2.TXT");
    Handle(kDosRead, b);
    Int21Call c;
    c.ax = kDosDuplicate << 8;
    c.bx = a;
    c.closes = b;
    ASSERT_EQ(Run(c).result, b);
    std::vector<Record> r = Records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[1].fixed.accessFlags, 0x15) << "D2.TXT was closed by the duplicate";
    EXPECT_EQ(r[1].fixed.sizeAtClose, 6u);
    EXPECT_EQ(r[2].fixed.type, kCaptureDuplicate);
    Handle(kDosClose, b);
    Handle(kDosClose, a);
    r = Records();
    EXPECT_EQ(r[2].fixed.accessFlags, 0x14);
    EXPECT_EQ(r[2].fixed.sizeAtClose, 3u);
}

TEST_F(Hook, DeleteRenameAndProgramStartRecords) {
    Make("OLD.TXT", "x");
    Make("RO.TXT", "y");
    ::chmod(P("RO.TXT").c_str(), 0444);
    std::string oldName = P("OLD.TXT"), newName = P("NEW.TXT"), ro = P("RO.TXT");

    Int21Call c;
    c.ax = kDosRename << 8;
    c.name = oldName.c_str();
    c.newName = newName.c_str();
    ASSERT_EQ(Run(c).result, 0);
    c = Int21Call{};
    c.ax = kDosDelete << 8;
    c.name = ro.c_str();
    ASSERT_EQ(Run(c).result, 0);
    c = Int21Call{};
    c.ax = kDosExecute << 8;
    c.name = "/bin/prog";
    c.tail = " -x A.TXT";
    c.tailLength = 9;
    Run(c);
    c.tail = nullptr;
    c.tailLength = 0;
    execResult = -1;  // a start that fails is recorded all the same
    Int21Call failed = Run(c);
    EXPECT_TRUE(failed.carry);
    EXPECT_EQ(failed.error, ENOENT);

    std::vector<Record> r = Records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].fixed.type, kCaptureRename);
    EXPECT_EQ(r[0].strings, (std::vector<std::string>{oldName, newName, "", "", ""}));
    EXPECT_EQ(r[1].fixed.type, kCaptureDelete);
    EXPECT_EQ(r[1].fixed.dosAttributes, 0x21) << "read-only and archive, taken before the delete";
    EXPECT_EQ(r[1].strings, (std::vector<std::string>{ro, "", "", ""}));
    EXPECT_EQ(r[2].fixed.type, kCaptureProgramStart);
    EXPECT_EQ(r[2].strings, (std::vector<std::string>{"/bin/prog", " -x A.TXT", "", "", ""}));
    EXPECT_EQ(r[3].strings[1], "") << "no arguments, empty tail";
    EXPECT_EQ(r[3].fixed.sizeAtOpen + r[3].fixed.accessFlags, 0u);
}

TEST_F(Hook, FailedCallsAndUntrackedHandlesRecordNothing) {
    std::string before = CaptureBytes();
    EXPECT_LT(Open("MISSING.TXT"), 0);
    Int21Call c;
    c.ax = kDosDelete << 8;
    std::string missing = P("MISSING.TXT");
    c.name = missing.c_str();
    Int21Call r = Run(c);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(r.error, ENOENT);
    // A handle opened without the hook has no record: its writes change nothing.
    int quiet = ::open("/dev/null", O_WRONLY);
    EXPECT_EQ(Handle(kDosWrite, quiet), 4);
    ::close(quiet);
    EXPECT_EQ(Handle(kDosClose, 1000), -1);
    EXPECT_EQ(CaptureBytes(), before);
}

TEST_F(Hook, GuardsPassCallsThroughUnrecorded) {
    Make("G.TXT", "g");
    struct Case {
        const char* what;
        void (*set)(Hook&, bool);
    } cases[] = {
        {"busy", [](Hook& t, bool on) { SetHookBusy(t.copy, on); }},
        {"critical section", [](Hook& t, bool on) {
             dos::Regs r;
             r.ax = on ? 0x8002 : 0x8101;
             Int2AHook(t.copy, r);
             if (!on) {
                 r.ax = 0x8200;
                 Int2AHook(t.copy, r);
             }
         }},
        {"in DOS", [](Hook& t, bool on) { t.copy.inDos = on; }},
        {"capture off", [](Hook& t, bool on) { SetStateEnabled(t.state.get(), on ? 0 : 1); }},
        {"removed", [](Hook& t, bool on) { t.state->removed = on; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string before = CaptureBytes();
        c.set(*this, true);
        int calls = previousCalls;
        int fd = Open("G.TXT");
        EXPECT_GE(fd, 0);
        EXPECT_EQ(previousCalls, calls + 1);
        Handle(kDosClose, fd);
        c.set(*this, false);
        EXPECT_EQ(CaptureBytes(), before);
    }
    // Functions outside 3Ch-6Ch go straight through.
    std::string before = CaptureBytes();
    for (uint16_t ax : {0x3B00, 0x6D00, 0x4300, 0x5700}) {
        Int21Call c;
        c.ax = ax;
        c.name = "G.TXT";
        Run(c);
    }
    EXPECT_EQ(CaptureBytes(), before);
}

TEST_F(Hook, ThreadsShareOneCopy) {
    const int threads = 4, turns = 100;
    for (int t = 0; t < threads; ++t) Make("T" + std::to_string(t) + ".TXT", "thread");
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([this, t] {
            for (int k = 0; k < turns; ++k) {
                int fd = Open("T" + std::to_string(t) + ".TXT");
                Handle(kDosRead, fd);
                Handle(kDosClose, fd);
            }
        });
    for (auto& w : workers) w.join();
    std::vector<Record> r = Records();
    ASSERT_EQ(r.size(), size_t(threads * turns));
    for (const Record& x : r) {
        EXPECT_EQ(x.fixed.accessFlags, 0x15u);
        EXPECT_EQ(x.fixed.sizeAtClose, 6u);
    }
}

TEST(HookNames, PaddedFormAndMasks) {
    struct Padded {
        const char* name;
        const char* padded;
    } padded[] = {
        {"foo.c", "FOO     C  "},
        {"/home/u/Report.Text", "REPORT  TEX"},
        {"C:\\DOS\\LONGFILENAME.EXE", "LONGFILEEXE"},
        {"D:readme", "README     "},
        {"dir/.profile", "        PRO"},
        {"a.tar.gz", "A       TAR"},
    };
    for (const Padded& p : padded) {
        char out[11];
        PaddedName(p.name, out);
        EXPECT_EQ(std::string(out, 11), p.padded) << p.name;
    }

    auto masks = [](std::vector<std::string> include, std::vector<std::string> exclude) {
        StateMasks m;
        m.includeCount = uint8_t(include.size());
        m.excludeCount = uint8_t(exclude.size());
        m.excludeStart = m.includeCount;
        int k = 0;
        for (auto& s : include) std::memcpy(m.masks[k++], s.data(), 11);
        for (auto& s : exclude) std::memcpy(m.masks[k++], s.data(), 11);
        return m;
    };
    const std::string exe = "????????EXE", tmp = "????????TMP", c = "????????C  ", foo = "FOO     ???";
    struct Case {
        StateMasks masks;
        const char* name;
        bool passes;
    } cases[] = {
        {masks({}, {}), "ANY.THING", true},
        {masks({exe}, {}), "A.TXT", false},
        {masks({exe}, {}), "b.exe", true},
        {masks({}, {tmp}), "X.TMP", false},
        {masks({}, {tmp}), "X.TXT", true},
        {masks({c}, {}), "FOO.C", true},
        {masks({foo}, {}), "FO.TXT", false},
        {masks({foo}, {}), "foo.txt", true},
        {masks({exe}, {tmp}), "A.TXT", true},  // neither list: passes when exclusions exist
        {masks({exe}, {exe}), "B.EXE", true},  // an include match wins
    };
    for (const Case& k : cases) EXPECT_EQ(NamePasses(k.masks, k.name), k.passes) << k.name;
}

TEST_F(Hook, MasksOfTheStateDecideWhatIsRecorded) {
    Make("A.TXT", "a");
    Make("B.EXE", "b");
    StateMasks m;
    m.includeCount = 1;
    std::memcpy(m.masks[0], "????????EXE", 11);
    WriteStateMasks(state.get(), m);
    Handle(kDosClose, Open("A.TXT"));
    Handle(kDosClose, Open("B.EXE"));
    std::vector<Record> r = Records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].strings[0], P("B.EXE"));
}

TEST_F(Hook, SizeLimitStopsAppendsButNotCompletions) {
    Make("L.TXT", "limit");
    int open = Open("L.TXT");
    ASSERT_EQ(Records().size(), 1u);
    // Fill the capture file past 1 K.
    int fd = ::open(capture.c_str(), O_WRONLY | O_APPEND);
    std::string pad(1100, '\0');
    ASSERT_EQ(::write(fd, pad.data(), pad.size()), ssize_t(pad.size()));
    ::close(fd);
    SetStateSizeLimit(state.get(), 1);

    // A close while capture is still on completes its record, limit or not.
    Handle(kDosRead, open);
    Handle(kDosClose, open);
    EXPECT_EQ(Records()[0].fixed.accessFlags, 0x15);
    EXPECT_EQ(StateEnabled(state.get()), 1);

    int second = Open("L.TXT");  // at the limit: dropped, and capture goes off
    EXPECT_GE(second, 0);
    EXPECT_EQ(StateEnabled(state.get()), 0);
    std::string atLimit = CaptureBytes();
    EXPECT_EQ(atLimit.size(), size_t(kCaptureHeaderSize) + Records()[0].fixed.restLength + 2 + 1100);
    Handle(kDosRead, second);
    Handle(kDosClose, second);
    EXPECT_EQ(CaptureBytes(), atLimit);

    // Switched on again below a raised limit, records go on.
    SetStateEnabled(state.get(), 1);
    SetStateSizeLimit(state.get(), 500);
    Handle(kDosClose, Open("L.TXT"));
    EXPECT_GT(CaptureBytes().size(), atLimit.size());
}

TEST_F(Hook, HandlesBeyondTheTableAreNotTracked) {
    Make("H.TXT", "h");
    int fd = Open("H.TXT");
    ASSERT_EQ(::dup2(fd, 200), 200);  // a handle the hook never saw
    Int21Call c;
    c.ax = kDosDuplicate << 8;
    c.bx = 200;
    c.closes = 300;
    ASSERT_EQ(Run(c).result, 300);  // recorded, but its handle lies beyond the table
    EXPECT_EQ(Handle(kDosRead, 300), 1);
    EXPECT_EQ(Handle(kDosClose, 300), 0);
    EXPECT_EQ(Handle(kDosClose, 200), 0);
    Handle(kDosClose, fd);
    std::vector<Record> r = Records();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].fixed.accessFlags, 0x14);
    EXPECT_EQ(r[1].fixed.type, kCaptureDuplicate);
    EXPECT_EQ(r[1].fixed.accessFlags, 0) << "never completed";
}

TEST_F(Hook, CaptureFileTroubleNeverDisturbsTheCall) {
    Make("T.TXT", "t");
    // Missing capture file: the record is dropped, capture stays on.
    ::rename(capture.c_str(), (capture + ".away").c_str());
    int fd = Open("T.TXT");
    EXPECT_GE(fd, 0);
    EXPECT_EQ(Handle(kDosClose, fd), 0);
    EXPECT_EQ(StateEnabled(state.get()), 1);
    ::rename((capture + ".away").c_str(), capture.c_str());

    // The active count's lock held by a capture program does not hold up appends.
    int holder = ::open(capture.c_str(), O_RDWR);
    ASSERT_TRUE(resident::LockRegion(holder, 0, 1, 0));
    fd = Open("T.TXT");
    EXPECT_GE(fd, 0);
    resident::UnlockRegion(holder, 0, 1);
    ::close(holder);
    Handle(kDosClose, fd);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].fixed.accessFlags, 0x14u);

    // The program closing the library's descriptor costs no record.
    ASSERT_GE(copy.files.append, 0);
    ::close(copy.files.append);
    ::close(copy.files.update);
    Handle(kDosClose, Open("T.TXT"));
    ASSERT_EQ(Records().size(), 2u);
    EXPECT_EQ(Records()[1].fixed.accessFlags, 0x14u);

    // A write that fails (the disk is full) switches capture off.
    std::snprintf(state->captureHost, sizeof state->captureHost, "/dev/full");
    fd = Open("T.TXT");
    EXPECT_GE(fd, 0);
    EXPECT_EQ(StateEnabled(state.get()), 0);
    ::close(fd);
}

TEST_F(Hook, ARecordLengthTooLongForTheBufferIsNotCompleted) {
    Make("R.TXT", "r");
    int fd = Open("R.TXT");
    std::vector<Record> r = Records();
    ASSERT_EQ(r.size(), 1u);
    int cf = ::open(capture.c_str(), O_RDWR);
    const uint8_t huge[2] = {0x58, 0x02};  // 600
    ASSERT_EQ(::pwrite(cf, huge, 2, r[0].offset), 2);
    std::string bad(600, 'z');
    ASSERT_EQ(::pwrite(cf, bad.data(), bad.size(), r[0].offset + 2), ssize_t(bad.size()));
    ::close(cf);
    std::string before = CaptureBytes();
    EXPECT_EQ(Handle(kDosClose, fd), 0);
    EXPECT_EQ(CaptureBytes(), before);
}

TEST_F(Hook, LongNamesAreCutToTheReadersLimit) {
    std::string longName = "/" + std::string(250, 'n');
    std::string tail(255, 't');
    Int21Call c;
    c.ax = kDosExecute << 8;
    c.name = longName.c_str();
    c.tail = tail.c_str();
    c.tailLength = tail.size();
    Run(c);
    c = Int21Call{};
    c.ax = kDosRename << 8;
    c.name = longName.c_str();
    c.newName = longName.c_str();
    Run(c);  // fails (no such file): nothing
    std::vector<Record> r = Records();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_LE(r[0].fixed.restLength, kMaxCaptureBody);
    EXPECT_EQ(r[0].strings[0].size() + r[0].strings[1].size() + 5 + kCaptureFixedSize - 2, kMaxCaptureBody);
}

TEST_F(Hook, NetWareStringsOfMappedDrives) {
    state->netwarePresent = 1;
    NetWareShell& n = state->netware;
    const uint8_t node[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(n.node, node, 6);
    n.connection = 9;
    std::strcpy(n.user, "JSMITH");
    std::strcpy(n.servers[0], "FS1");
    std::strcpy(n.servers[1], "FS2");
    NetWareDrive& f = n.drives['F' - 'A'];
    f.server = 2;
    f.pathLength = 10;
    std::memcpy(f.path, "SYS:PUBLIC", 10);
    std::snprintf(f.hostRoot, sizeof f.hostRoot, "%s", dir.path().c_str());
    NetWareDrive& g = n.drives['G' - 'A'];
    g.server = 1;
    g.pathLength = 8;
    std::memcpy(g.path, "VOL1:APP", 8);

    Make("N.TXT", "n");
    Handle(kDosClose, Open("N.TXT"));  // below the drive's directory
    Int21Call c;
    c.ax = kDosExecute << 8;
    c.name = "G:\\APP\\RUN.EXE";  // a drive letter of its own
    Run(c);
    c.name = "/elsewhere/x";  // on no mapped drive
    Run(c);

    std::vector<Record> r = Records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].strings, (std::vector<std::string>{P("N.TXT"), "JSMITH", "FS2", "SYS:PUBLIC"}));
    EXPECT_EQ(std::memcmp(r[0].fixed.node, node, 6), 0);
    EXPECT_EQ(r[0].fixed.connection, 9);
    EXPECT_EQ(r[1].strings, (std::vector<std::string>{"G:\\APP\\RUN.EXE", "", "JSMITH", "FS1", "VOL1:APP"}));
    EXPECT_EQ(r[2].strings, (std::vector<std::string>{"/elsewhere/x", "", "", "", ""}));
    EXPECT_EQ(r[2].fixed.connection, 0);
}

}  // namespace
}  // namespace fileact
