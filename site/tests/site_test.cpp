// A whole site at once: four workstations of different network types share
// one record-manager server; at each one a Windows session (the metering
// monitor with starts made through the run command, the scheduling agent,
// the control panel on a shared layout, the Windows event agent, a disk
// scan) runs beside DOS agents in loops (metering, events, distribution,
// file capture with its transfers), the server is killed in the middle and
// started again, messages go between every pair of workstations, and at the
// end the dataset is checked against what the test counted.
//
// KUV_SITE_SECONDS sets how long the loops run (60 by default; longer for a soak).
#include "site/tests/site_world.h"

#include <cstdio>
#include <map>
#include <set>

namespace {

using site::Json;
using site::ProgramRun;
using site::Workstation;

double SiteSeconds() {
    const char* v = std::getenv("KUV_SITE_SECONDS");
    const double s = v ? std::atof(v) : 0;
    return s >= 10 ? s : 60;
}

std::string Text(const Json& j, const char* field) { return j.contains(field) ? j[field].get<std::string>() : ""; }
long Number(const Json& j, const char* field) { return j.contains(field) ? j[field].get<long>() : 0; }

// One line of the table: what ran and what was checked of it.
struct Tally {
    int runs = 0, acknowledged = 0, duringOutage = 0;
    std::map<std::string, int> endings;  // "exit 0", "killed 15", ...
    std::string checked;
};

class Site : public ::testing::Test {
protected:
    site::World w;
    std::mutex mutex;
    std::vector<ProgramRun> done;  // every run of the loops
    // When the server was killed and when it answered again (seconds of the run); far off until then.
    std::atomic<double> killedAt{1e9}, backAt{1e9};

    void Keep(const ProgramRun& r) {
        std::lock_guard<std::mutex> lock(mutex);
        done.push_back(r);
    }
    // A run that began after the server was back, or ended before it was killed.
    bool Clear(const ProgramRun& r) const {
        return r.end < killedAt || r.start > backAt;
    }
    static std::string Program(const ProgramRun& r) {
        std::string p = r.argv[0].substr(r.argv[0].find_last_of('/') + 1);
        if (p == "sh") return "capture workload";
        if (p == "talvor" || p == "keldan" || p == "vpelutsr") p += " " + r.argv[1].substr(0, r.argv[1].find(':'));
        return p;
    }
    // A run outside the outage ends with one of the codes given (the first the usual one),
    // one during the outage may also end as its agent ends when the record manager fails it.
    ProgramRun Expect(const Workstation& ws, std::vector<std::string> argv, std::vector<int> codes,
                      std::vector<std::string> more = {}, std::vector<int> orInOutage = {}) {
        ProgramRun r = w.Do(ws, std::move(argv), more);
        const bool clear = Clear(r);
        if (!clear) codes.insert(codes.end(), orInOutage.begin(), orInOutage.end());
        EXPECT_NE(std::find(codes.begin(), codes.end(), r.exitCode), codes.end())
            << r.Line() << (clear ? "" : " during the outage") << ": exit " << r.exitCode << " (from " << std::fixed
            << r.start << " s to " << r.end << " s; server killed at " << killedAt << " s, back at " << backAt
            << " s)\n"
            << r.out << r.err;
        Keep(r);
        return r;
    }

    // ---- The dataset the administrator prepares ----------------------------------------------
    void MakeDataset() {
        ProgramRun r = w.OnServer({"kuvdb", "create", w.Dataset(), "12", "13", "14", "15", "16", "17", "19", "21", "22",
                               "23", "24", "25", "26", "30", "31", "41", "42", "43"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const char header[] = {0x03, 'V', 'L', 0x01, 0, 0, 10, 0, 0, 0, 1, 0, 5, 0, 'S', 'i', 't', 'e', 0};
        std::ofstream(w.Dataset(), std::ios::binary).write(header, sizeof header);
    }
    // Each workstation posts one event; the record says who the network says it is.
    void LearnIdentities() {
        for (Workstation& ws : w.ws) {
            ProgramRun r = w.Do(ws, {"keldan", "-t:HELLO", "-l:1", "-n:" + ws.name, "-d:" + w.Dataset()});
            ASSERT_EQ(r.exitCode, 0) << r.Line() << r.out << r.err;
        }
        for (const Json& e : w.Dump(21))
            for (Workstation& ws : w.ws)
                if (Text(e, "note") == ws.name) {
                    ws.user = Text(e, "userId");
                    ws.server = Text(e, "server");
                    ws.station = Text(e, "station");
                }
        for (const Workstation& ws : w.ws) {
            EXPECT_FALSE(ws.user.empty()) << ws.name << " has no user";
            EXPECT_FALSE(ws.station.empty()) << ws.name << " has no station";
        }
    }

    static constexpr int kCopies = 40;
    static constexpr uint32_t kEditor = 1, kWp = 2;
    std::vector<std::string> jobNames;
    std::string jobsRan;  // the file each job run notes its name in

    void Programs() {
        w.Insert(13, {{{"applicationId", kEditor}, {"tag", "EDITOR"}, {"freeCopies", kCopies}},
                      {{"applicationId", kWp}, {"tag", "WP"}, {"freeCopies", kCopies}}});
        std::vector<Json> tags, stations;
        long id = 0;
        for (const Workstation& ws : w.ws) {
            tags.push_back({{"path", "@" + ws.station + "/C:\\APPS\\WP.EXE"}, {"applicationId", kWp}});
            stations.push_back({{"server", ws.server}, {"station", ws.station}, {"stationId", ++id},
                                {"primaryUser", ws.user}});
            const std::string app = ws.C() + "/APPS/WP";
            std::ofstream(app) << "#!/bin/sh\nsleep 0.2\n";
            ::chmod(app.c_str(), 0755);
            const std::string script = ws.C() + "/DIST/JOB.BAT";
            std::ofstream(script) << "#!/bin/sh\necho ran >> ../runs\n";
            ::chmod(script.c_str(), 0755);
            std::ofstream(ws.C() + "/DIST/quorlin.exe") << "";
        }
        w.Insert(15, tags);
        w.Insert(31, stations);
        w.Insert(42, {{{"name", "SITE"}, {"scriptFile", "C:\\DIST\\JOB.BAT"}, {"active", 1},
                       {"stations", {1, 2, 3, 4}}}});
    }

    // One-time jobs of each kind for the job group SITE, due one after another during the
    // run, half before the outage and half after it, none within seconds of it (a job that
    // the outage interrupts stays taken until an administrator frees it).
    void Jobs(double seconds) {
        ::mkdir(w.lan.Volume("fs1/sys/JOBS").c_str(), 0755);
        jobsRan = w.lan.Volume("fs1/sys/JOBS") + "/ran";
        const std::string mark = w.lan.Volume("fs1/sys/JOBS") + "/mark";
        std::ofstream(mark) << "#!/bin/sh\necho \"$1\" >> " << jobsRan << "\n";
        ::chmod(mark.c_str(), 0755);
        const long now = long(std::time(nullptr));
        std::vector<Json> jobs;
        const int perKind = 4;
        for (int i = 0; i < perKind; ++i)
            for (int kind = 0; kind < 3; ++kind) {
                const std::string name = std::string(1, "PCM"[kind]) + std::to_string(i + 1);
                const int slot = i * 3 + kind, half = perKind * 3 / 2;
                const double before = std::max(0.0, seconds / 2 - 8), after = seconds * 0.85 - (seconds / 2 + 4);
                const double at = slot < half && before > 2 ? 2 + (before - 2) * slot / half
                                                            : seconds / 2 + 4 + after * (slot % half) / half;
                const long due = now + long(at);
                Json j = {{"name", name}, {"kind", kind}, {"group", "SITE"}, {"enabled", 1}, {"repeatKind", 0},
                          {"hour", 2}, {"nextRun", due}, {"eventFlag", 1}, {"eventLevel", 2}, {"eventTag", "JOB"}};
                if (kind == 2) {
                    j["command"] = "job " + name;
                    j["recipients"] = "JOE";
                } else {
                    j["command"] = mark + " " + name;
                    j["programText"] = w.lan.Volume("fs1/sys/JOBS");
                }
                jobs.push_back(j);
                jobNames.push_back(name);
            }
        w.Insert(25, jobs);
    }

    // The control panel's shared layout: an item for each network family and one for all.
    std::string layout;
    void Layout() {
        layout = w.lan.Volume("fs1/sys/PANEL.OUT");
        auto item = [](int n, const char* name, int icon, const std::string& keys) {
            return "[Item" + std::to_string(n) + "]\nItemName=" + name + "\nIconPath=C:\\WIN\\SYSTEM\\\n" +
                   "IconFileName=MAIN.CPL\nIconNumber=" + std::to_string(icon) + "\n" + keys + "OriginalName=" + name +
                   "\n";
        };
        std::ofstream(layout) << item(0, "&Color", 0, "AssignToNetwork=NETWARE\n")
                              << item(1, "&Mouse", 7, "AssignToNetwork=LANMAN\n")
                              << item(2, "&Fonts", 3, "AssignToNetwork=VINES\n") << item(3, "&Desktop", 2, "");
        for (const Workstation& ws : w.ws) {
            std::ifstream in(std::string(KUV_LIB_DIR) + "/MAIN.CPL", std::ios::binary);
            std::ofstream(ws.Win() + "/SYSTEM/MAIN.CPL", std::ios::binary) << in.rdbuf();
            std::ofstream(ws.Win() + "/ZORP.INI") << "[Layout]\nActiveLayout=" << layout << "\n";
        }
    }

    // ---- The loops of a workstation -----------------------------------------------------------
    std::string capture;  // libvpelutsr.so
    std::map<std::string, std::vector<std::string>> posted;   // workstation: notes of acknowledged posts
    std::map<std::string, std::vector<std::string>> captured; // workstation: files of acknowledged transfers
    std::atomic<int> loggedOut{0};    // WP runs seen logged out
    std::atomic<int> failedReads{0};  // the session loops' reads of file 14 that failed

    // The Windows session's loop: a WP start through the run command, waited for until its
    // monitor has logged it out (so that each start is a run of its own), and an event.
    void SessionLoop(const Workstation& ws, site::Clock::time_point until) {
        const std::string d = "-d:" + w.Dataset();
        // This station's WP in-use records; -1 while they cannot be read.
        auto running = [&] {
            bool ok = false;
            long n = 0;
            for (const Json& u : w.Dump(14, &ok))
                n += Number(u, "applicationId") == kWp && Text(u, "station") == ws.station;
            if (!ok) ++failedReads;
            return ok ? n : -1L;
        };
        for (int i = 1; site::Clock::now() < until; ++i) {
            // A run whose logout failed in the outage leaves a record: the count before the start.
            long before = running();
            while (before < 0 && site::Clock::now() < until) before = running();
            const ProgramRun r = Expect(ws, {"winrun", "C:\\APPS\\WP.EXE"}, {0}, {"KUV_DESKTOP=headless"}, {2});
            if (r.exitCode == 0) {
                // A start in the outage is waited for too, though not counted: the next start
                // while its monitor still runs it would join that run, metered once, and its
                // count of this station's records would never rise. Its logout may have failed
                // in the outage and left its record: a shorter wait, and no failure.
                const bool clear = Clear(r);
                const auto bound = site::Clock::now() + std::chrono::seconds(clear ? 60 : 15);
                bool out = false;
                long now = 0;
                while (!(out = (now = running()) >= 0 && now <= before) && site::Clock::now() < bound)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                // The monitor logs the run out after winrun ends: an outage between the start and
                // the moment it was seen out may have taken the audit record that follows the delete.
                if (out && clear && (site::Since(w.origin) < killedAt || r.start > backAt)) ++loggedOut;
                // A logout that fell in the outage leaves its record: that one is not waited for.
                else if (!out && clear && (killedAt > r.start + 10 || backAt < r.start))
                    ADD_FAILURE() << "waited 60 s for " << ws.name << "'s monitor to log out its WP run";
            }
            Expect(ws, {"keldanw", "-t:WINEV", "-l:3", "-n:" + ws.name + "-w" + std::to_string(i), d}, {0},
                   {"KUV_DESKTOP=headless"});
        }
    }

    void Loop(const Workstation& ws, site::Clock::time_point until) {
        const bool netware = ws.kind.rfind("NetWare", 0) == 0;
        const std::string d = "-d:" + w.Dataset();
        for (int i = 1; site::Clock::now() < until; ++i) {
            const std::string n = ws.name + "-" + std::to_string(i);
            const ProgramRun login = Expect(ws, {"talvor", "-login", "-t:EDITOR", d}, {0}, {}, {2});
            ProgramRun post = Expect(ws, {"keldan", "-t:LOOP", "-l:2", "-n:" + n, d}, {0});
            if (post.exitCode == 0 && post.out.find("Error") == std::string::npos &&
                post.err.find("Error") == std::string::npos) {
                std::lock_guard<std::mutex> lock(mutex);
                posted[ws.name].push_back(n);
            }
            // A login the outage failed leaves no copy to log out (2), unless only its answer was lost.
            if (login.exitCode == 0) Expect(ws, {"talvor", "-logout", "-t:EDITOR", d}, {1}, {}, {2});
            else Expect(ws, {"talvor", "-logout", "-t:EDITOR", d}, {2, 1});
            Expect(ws, {"keldan", "-t:LOOP", "-l:2", "-e", d}, {0});
            Expect(ws, {netware ? "dravn" : "dravo", d}, {0});
            // A capture cycle: install, a program's file calls, off, transfer, removal.
            const std::string file = "C:\\CAP" + std::to_string(i) + ".DAT", name = n + ".TXT";
            Expect(ws, {"vpelutsr", "-R", "-ON", "-F:" + file}, {0});
            Expect(ws, {"/bin/sh", "-c", "echo site > " + name + " && cat " + name + " > /dev/null && rm " + name}, {0},
                   {"LD_PRELOAD=" + capture});
            Expect(ws, {"vpelutsr", "-OFF"}, {0});
            ProgramRun moved = Expect(ws, {"peludrin", d, "-f:" + file}, {0});
            if (moved.exitCode == 0 && moved.out.find('.') != std::string::npos && moved.err.empty()) {
                std::lock_guard<std::mutex> lock(mutex);
                captured[ws.name].push_back(name);
            }
            Expect(ws, {"vpelutsr", "-U"}, {6});
        }
    }
};

TEST_F(Site, FourWorkstationsShareOneServerThroughAnOutage) {
    const double seconds = SiteSeconds();
    capture = w.box.Bin("../lib/libvpelutsr.so");
    ProgramRun started = w.StartServer();
    ASSERT_EQ(started.exitCode, 0) << started.err;
    for (const Workstation& ws : w.ws) {
        ProgramRun r = w.Do(ws, {"brequest", "/d:4096", "/s:20", "/r:20", "/l"});
        ASSERT_EQ(r.exitCode, 0) << r.Line() << r.err;
    }
    MakeDataset();
    LearnIdentities();
    Programs();
    Layout();
    if (HasFatalFailure()) return;

    // The Windows sessions: the monitor first, then the scheduler.
    std::vector<ProgramRun> monitors, schedulers;
    for (const Workstation& ws : w.ws) {
        monitors.push_back(w.Start(ws, {"talvorwn", "-d:" + w.Dataset()}, {"KUV_DESKTOP=headless"}));
        const std::string state = ws.run + "/kuv/talvorwn.state";
        w.WaitFor(ws.name + "'s monitor to put its replacements in place", 60,
                  [&] { return ::access(state.c_str(), F_OK) == 0; });
        schedulers.push_back(w.Start(ws, {"morusk", "-d:" + w.Dataset(), "-n:SITE"},
                                     {"KUV_DESKTOP=headless", "KUV_CLOCK_SPEED=100"}));
    }
    // The control panel on the shared layout, and a disk scan, at each workstation.
    std::map<std::string, std::string> panels;
    for (const Workstation& ws : w.ws) {
        const std::string script = ws.dir + "/panel";
        std::ofstream(script) << "";
        ProgramRun r = w.Do(ws, {"flexorin"}, {"KUV_DESKTOP=scripted:" + script});
        EXPECT_EQ(r.exitCode, 0) << r.Line() << r.err;
        Keep(r);
        panels[ws.name] = site::Slurp(script + ".log");
    }
    const std::map<std::string, std::string> volumes = {
        {"WS1", "FS1/SYS:"}, {"WS2", "FS1/SYS:"}, {"WS3", "\\\\SRV1\\DATA"}, {"WS4", "\\\\FS1\\SYS"}};

    // The loops, with the server killed once in the middle.
    Jobs(seconds);
    const auto begin = site::Clock::now();
    const auto until = begin + std::chrono::duration_cast<site::Clock::duration>(std::chrono::duration<double>(seconds));
    std::vector<std::thread> loops;
    for (const Workstation& ws : w.ws) {
        loops.emplace_back([&, ws] { Loop(ws, until); });
        loops.emplace_back([&, ws] { SessionLoop(ws, until); });
    }
    for (const Workstation& ws : w.ws) {
        ProgramRun r = w.Do(ws, {"trevalin", "-batch", "-d:" + w.Dataset(), "-v:" + volumes.at(ws.name)},
                     {"KUV_DESKTOP=headless"});
        Keep(r);
    }
    std::this_thread::sleep_until(begin + std::chrono::duration_cast<site::Clock::duration>(
                                              std::chrono::duration<double>(seconds / 2)));
    killedAt = site::Since(w.origin);
    EXPECT_TRUE(w.KillServer());
    ProgramRun again = w.StartServer();
    EXPECT_EQ(again.exitCode, 0) << again.err;
    backAt = site::Since(w.origin);
    for (std::thread& t : loops) t.join();

    // A run whose logout fell in the outage keeps an in-use record of its station, as a DOS
    // agent's failed logout does, until a reset: only WP runs (0.2 s long) started shortly
    // before the server was back can have ended then.
    long mayStay = 0;
    for (const ProgramRun& r : done) mayStay += Program(r) == "winrun" && r.start > killedAt - 2 && r.start < backAt;
    w.WaitFor("every due job's history", 120, [&] {
        std::set<std::string> names;
        for (const Json& h : w.Dump(26)) names.insert(Text(h, "name"));
        return names.size() >= jobNames.size();
    });

    // Messages between every pair of workstations, each to the receiver's user as the
    // sender's network names it: the bindery knows the directory user by the bindery
    // name of the same person; the other networks' messages stay on their network.
    const std::map<std::string, std::string> recipient = {
        {"WS1>WS2", "JOHN_DOE"}, {"WS2>WS1", "JOE"}, {"WS3>WS1", "JOE"}, {"WS3>WS2", "JOE"}, {"WS4>WS1", "JOE"},
        {"WS4>WS2", "JOE"}, {"WS1>WS3", "ANN"}, {"WS2>WS3", "ANN"}, {"WS4>WS3", "ANN"}, {"WS1>WS4", "FIN"},
        {"WS2>WS4", "FIN"}, {"WS3>WS4", "FIN"}};
    const std::set<std::string> reachable = {"WS1>WS2"};
    struct Message {
        std::string from, to, text;
        int exitCode;
    };
    std::vector<Message> messages;
    for (const Workstation& a : w.ws)
        for (const Workstation& b : w.ws) {
            if (a.name == b.name) continue;
            const std::string text = "site " + a.name + " to " + b.name;
            ProgramRun r = w.Do(a, {"kuvnet", "send", recipient.at(a.name + ">" + b.name), text});
            messages.push_back({a.name, b.name, text, r.exitCode});
        }
    std::map<std::string, std::string> inbox;
    for (const Workstation& b : w.ws) {
        ProgramRun r = w.Do(b, {"kuvnet", "messages"});
        EXPECT_EQ(r.exitCode, 0) << r.Line() << r.err;
        inbox[b.name] = r.out;
    }
    // Every message store of the LAN: the NetWare connections' (taken above), the domain's and StreetTalk's.
    std::string everywhere = site::Slurp(w.lan.Dir() + "/state/lanman.json") + site::Slurp(w.lan.Dir() + "/state/vines.json");
    for (const auto& [name, text] : inbox) everywhere += text;

    // The end of the sessions: the monitor logs out what still runs, then its window is closed.
    for (size_t i = 0; i < w.ws.size(); ++i) {
        ProgramRun end = w.Do(w.ws[i], {SESSION_PROGRAM, "endsession"}, {"KUV_DESKTOP=headless"});
        EXPECT_EQ(end.out, "monitor\n") << end.Line() << end.err;
        ProgramRun close = w.Do(w.ws[i], {SESSION_PROGRAM, "close"}, {"KUV_DESKTOP=headless"});
        EXPECT_EQ(close.out, "monitor\n") << close.Line() << close.err;
        if (!w.Finish(monitors[i], 60)) ADD_FAILURE() << "waited 60 s for the end of " << monitors[i].Line();
        ::kill(schedulers[i].pid, SIGTERM);
        if (!w.Finish(schedulers[i], 60)) ADD_FAILURE() << "waited 60 s for the end of " << schedulers[i].Line();
        Keep(monitors[i]);
        Keep(schedulers[i]);
        EXPECT_EQ(monitors[i].exitCode, 0) << monitors[i].Line() << monitors[i].err;
        EXPECT_EQ(schedulers[i].signal, SIGTERM) << schedulers[i].Line() << schedulers[i].err;
    }

    // The Windows programs that ended left the requesters the administrator started running.
    for (const Workstation& ws : w.ws)
        EXPECT_NE(site::World::RequesterPid(ws), 0) << ws.name << "'s requester was stopped by a program that ended";

    // ---- The checks -------------------------------------------------------------------------
    std::map<std::string, Tally> table;
    for (const ProgramRun& r : done) {
        Tally& t = table[Program(r)];
        ++t.runs;
        if (!Clear(r)) ++t.duringOutage;
        t.endings[r.signal ? "killed " + std::to_string(r.signal) : "exit " + std::to_string(r.exitCode)]++;
    }

    // Metering: the copies balance, every audit record has its user's login.
    const std::vector<Json> programs = w.Dump(13), users = w.Dump(12), inUse = w.Dump(14), audit = w.Dump(19);
    std::set<long> userNumbers;
    for (const Json& u : users) userNumbers.insert(Number(u, "userNumber"));
    for (const Json& p : programs)
        EXPECT_EQ(Number(p, "freeCopies") + Number(p, "inUse"), kCopies) << p.dump();
    std::map<long, int> audits;
    std::map<std::string, int> wpAudits;  // station: WP runs metered by its monitor
    for (const Json& a : audit) {
        EXPECT_EQ(userNumbers.count(Number(a, "userNumber")), 1u) << "an audit record without its login: " << a.dump();
        EXPECT_LE(Number(a, "startTime"), Number(a, "endTime")) << a.dump();
        ++audits[Number(a, "applicationId")];
        if (Number(a, "applicationId") == kWp) ++wpAudits[Text(a, "station")];
    }
    int editorLogins = 0, wpStarts = 0;
    for (const ProgramRun& r : done) {
        if (Program(r) == "talvor -login") editorLogins += r.exitCode == 0;
        if (Program(r) == "winrun") wpStarts += r.exitCode == 0;
    }
    EXPECT_LE(audits[kEditor], editorLogins);
    // A start while WP runs already at the workstation is not counted again: each
    // monitor meters at least one run, and no more than were started.
    EXPECT_LE(audits[kWp], wpStarts);
    EXPECT_GE(audits[kWp], loggedOut.load()) << "each WP run seen logged out has its audit record";
    for (const Workstation& ws : w.ws) EXPECT_GE(wpAudits[ws.station], 1) << ws.name << "'s monitor metered no WP run";
    long wpInUse = 0;
    for (const Json& u : inUse) wpInUse += Number(u, "applicationId") == kWp;
    EXPECT_LE(wpInUse, mayStay) << "WP in-use records left";
    table["talvor -login"].checked =
        "copies balance; " + std::to_string(audits[kEditor]) + " audit records, each with its login";
    table["winrun"].checked = std::to_string(loggedOut.load()) + " starts seen logged out, " +
                              std::to_string(audits[kWp]) + " audit records; " + std::to_string(wpInUse) +
                              " left by the outage";

    // Events: every acknowledged post is there and closed unless its close failed.
    const std::vector<Json> events = w.Dump(21);
    std::map<std::string, int> notes;
    std::map<std::string, int> open;
    for (const Json& e : events) {
        ++notes[Text(e, "tag") + " " + Text(e, "note")];
        if (Text(e, "tag") == "LOOP" && Number(e, "endTime") == 0) ++open[Text(e, "station")];
    }
    int acknowledged = 0;
    for (const auto& [name, list] : posted)
        for (const std::string& n : list) {
            ++acknowledged;
            EXPECT_EQ(notes["LOOP " + n], 1) << "the event " << n;
        }
    table["keldan -t"].acknowledged = acknowledged;
    table["keldan -t"].checked = "every acknowledged event once; closed but for failed closes";
    for (const Workstation& ws : w.ws) {
        int failedCloses = 0;
        for (const ProgramRun& r : done)
            if (r.workstation == ws.name && Program(r) == "keldan -t" && r.argv.size() > 3 && r.argv[3] == "-e" &&
                !Clear(r))
                ++failedCloses;
        EXPECT_LE(open[ws.station], failedCloses) << ws.name << "'s events left open";
    }
    int winEvents = 0;
    for (const ProgramRun& r : done)
        if (Program(r) == "keldanw" && Clear(r)) {
            ++winEvents;
            EXPECT_EQ(notes["WINEV " + r.argv[3].substr(3)], 1) << r.Line();
        }
    table["keldanw"].checked = std::to_string(winEvents) + " events outside the outage, each once";

    // File activity: every acknowledged transfer's records are there.
    const std::vector<Json> activity = w.Dump(30);
    std::map<std::string, std::string> user, station;
    for (const Workstation& ws : w.ws) {
        user[ws.name] = ws.user;
        station[ws.name] = ws.station;
    }
    int transfers = 0;
    for (const auto& [name, files] : captured)
        for (const std::string& f : files) {
            ++transfers;
            int seen = 0;
            for (const Json& a : activity)
                if (Text(a, "path").find(f) != std::string::npos) {
                    ++seen;
                    EXPECT_EQ(Text(a, "userId"), user.at(name)) << a.dump();
                    EXPECT_EQ(Text(a, "station"), station.at(name)) << a.dump();
                }
            EXPECT_GE(seen, 2) << name << " " << f << ": its write and its delete";
        }
    table["peludrin"].acknowledged = transfers;
    table["peludrin"].checked = "every acknowledged transfer's records are in file 30";

    // Distribution: each run outside the outage ran the script and logged it.
    const std::vector<Json> logs = w.Dump(41), doneJobs = w.Dump(43);
    for (size_t i = 0; i < w.ws.size(); ++i) {
        const Workstation& ws = w.ws[i];
        int clear = 0, logged = 0, doneRecords = 0;
        for (const ProgramRun& r : done)
            if (r.workstation == ws.name && (Program(r) == "dravn" || Program(r) == "dravo") && Clear(r)) ++clear;
        for (const Json& l : logs) logged += Number(l, "stationId") == long(i + 1) && Number(l, "status") == 0;
        for (const Json& d : doneJobs) doneRecords += Number(d, "stationId") == long(i + 1);
        std::istringstream lines(site::Slurp(ws.C() + "/runs"));
        int ran = 0;
        for (std::string line; std::getline(lines, line);) ++ran;
        EXPECT_GE(logged, clear) << ws.name;
        EXPECT_GE(ran, logged) << ws.name << ": a logged run ran the script";
        EXPECT_EQ(doneRecords, 1) << ws.name;
    }
    table["dravn"].checked = "each run logged, the script ran, one DONE record a station";
    table["dravo"].checked = table["dravn"].checked;

    // Scheduling: each due job ran once across the four schedulers, with its history.
    std::map<std::string, int> histories, ran;
    for (const Json& h : w.Dump(26)) ++histories[Text(h, "name")];
    std::istringstream marks(site::Slurp(jobsRan));
    for (std::string line; std::getline(marks, line);) ++ran[line];
    for (const std::string& name : jobNames) {
        EXPECT_EQ(histories[name], 1) << "the history of " << name;
        if (name[0] != 'M') {
            EXPECT_EQ(ran[name], 1) << "the runs of " << name;
        }
    }
    for (const Json& j : w.Dump(25)) EXPECT_EQ(Number(j, "enabled"), 0) << "a one-time job is done: " << j.dump();
    for (const std::string& name : jobNames) EXPECT_EQ(notes["JOB " + name], 1) << "the event of " << name;
    table["morusk"].checked = std::to_string(jobNames.size()) + " due jobs, each run once with its history; killed";
    table["talvorwn"].checked = "closed through its window: exit 0";

    // The control panel: each network family sees its items of the shared layout.
    const std::map<std::string, std::vector<std::string>> items = {
        {"WS1", {"Color"}}, {"WS2", {"Color"}}, {"WS3", {"Mouse"}}, {"WS4", {"Fonts"}}};
    for (const auto& [name, log] : panels) {
        for (const char* item : {"Color", "Mouse", "Fonts"}) {
            const auto& mine = items.at(name);
            const bool shown = log.find("\"" + std::string(item) + "\"") != std::string::npos;
            EXPECT_EQ(shown, std::find(mine.begin(), mine.end(), item) != mine.end()) << name << " " << item << "\n" << log;
        }
        EXPECT_NE(log.find("\"Desktop\""), std::string::npos) << name;
    }
    table["flexorin"].checked = "each network sees its items of the shared layout";

    // The disk scans.
    std::set<std::string> scanned;
    for (const Json& v : w.Dump(22)) scanned.insert(Text(v, "server") + "/" + Text(v, "volumeName"));
    // VINES gives no volume figures: its workstation's scan of FS1's volume is refused as the agent says.
    for (const ProgramRun& r : done)
        if (Program(r) == "trevalin") {
            EXPECT_EQ(r.exitCode, 0) << r.Line() << r.err;
            EXPECT_EQ(r.err, r.workstation == "WS4" ? "Disk Monitor: You have insufficient rights to \\\\FS1\\SYS.\n" : "")
                << r.Line();
        }
    EXPECT_EQ(scanned.count("FS1/SYS"), 1u);
    std::string list;
    for (const std::string& v : scanned) list += (list.empty() ? "" : " ") + v;
    table["trevalin"].checked = "volume records " + list;

    // Messages: each arrived at most once anywhere, and once at a receiver its sender's network reaches.
    auto count = [](const std::string& box, const std::string& text) {
        size_t n = 0;
        for (size_t at = box.find(text); at != std::string::npos; at = box.find(text, at + 1)) ++n;
        return n;
    };
    int arrived = 0;
    for (const Message& m : messages) {
        EXPECT_TRUE(m.exitCode == 0 || m.exitCode == 1) << m.text << ": exit " << m.exitCode;
        EXPECT_LE(count(everywhere, m.text), 1u) << m.text;
        if (reachable.count(m.from + ">" + m.to)) {
            EXPECT_EQ(m.exitCode, 0) << m.text;
            EXPECT_EQ(count(inbox[m.to], m.text), 1u) << m.text << " at " << m.to;
        }
        arrived += count(everywhere, m.text) == 1;
    }
    {
        Tally& t = table["kuvnet send"];
        for (const Message& m : messages) {
            ++t.runs;
            t.endings["exit " + std::to_string(m.exitCode)]++;
        }
        t.acknowledged = arrived;
        t.checked = std::to_string(arrived) + " arrived once; none twice";
    }

    // No process of the run is left once the administrator stops the requesters and the server.
    for (const Workstation& ws : w.ws) EXPECT_TRUE(nettest::World::Kill(nettest::Machine{ws.run, ws.profile}, SIGTERM));
    EXPECT_TRUE(nettest::World::Kill(w.server, SIGTERM));
    std::vector<std::string> left;
    w.WaitFor("every process of the run to end", 30, [&] {
        left = w.Leftovers();
        return left.empty();
    });
    for (const std::string& l : left) ADD_FAILURE() << "left running: " << l;

    std::printf("\nThe site ran %.0f s; the server was killed at %.3f s and back at %.3f s.\n", seconds,
                killedAt.load(), backAt.load());
    std::printf("  %-18s %6s %9s  %-24s %s\n", "program", "runs", "in outage", "endings", "checked");
    for (auto& [name, t] : table) {
        if (t.checked.empty()) t.checked = "its documented exit code in every run outside the outage";
        std::string endings;
        for (const auto& [e, n] : t.endings) endings += (endings.empty() ? "" : ", ") + e + " x" + std::to_string(n);
        std::printf("  %-18s %6d %9d  %-24s %s\n", name.c_str(), t.runs, t.duringOutage, endings.c_str(),
                    t.checked.c_str());
    }
    if (HasFailure())
        for (const ProgramRun& r : done)
            if (!r.err.empty() && (Program(r) == "talvorwn" || Program(r) == "morusk" || Program(r) == "trevalin"))
                std::printf("%s said:\n%s\n", r.Line().c_str(), r.err.c_str());
    std::printf("  reads of the in-use file by the administrator that failed: %d\n", failedReads.load());
    std::printf("  messages:");
    for (const Message& m : messages) std::printf(" %s>%s:%d", m.from.c_str(), m.to.c_str(), m.exitCode);
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace
