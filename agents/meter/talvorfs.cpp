// The full-screen metering agent: the application, the options, the dispatch
// of the command, the usage dialog and the exit code.
#include "agents/meter/talvorfs.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "dataset/dataset.h"
#include "netlib/netlib.h"

TalvorFsOptions gTalvorFs;

// ---- The application -----------------------------------------------------------------

TMeterApp::TMeterApp() : TProgInit(&TMeterApp::initStatusLine, &TMeterApp::initMenuBar, &TProgram::initDeskTop) {}

TMeterApp::~TMeterApp() = default;

void TMeterApp::handleEvent(TEvent& event) { TProgram::handleEvent(event); }

TStatusLine* TMeterApp::initStatusLine(TRect r) {
    r.a.y = r.b.y - 1;
    return new TStatusLine(r, *new TStatusDef(0, 0xFFFF) + *new TStatusItem(nullptr, kbF10, cmMenu));
}

TMenuBar* TMeterApp::initMenuBar(TRect r) {
    r.b.y = r.a.y + 1;
    return new TMenuBar(r, new TMenu());
}

namespace {

// ---- Options -------------------------------------------------------------------------

// A text option: the empty value, and one that does not fit its field, are refused.
int16_t CopyValue(char* field, size_t width, const char* value) {
    size_t n = std::strlen(value);
    if (n == 0 || n >= width) return 0;
    std::memcpy(field, value, n + 1);
    return 1;
}

int16_t HelpOption(const char*) { return gTalvorFs.help = true, 1; }
int16_t TagOption(const char* v) { return CopyValue(gTalvorFs.tag, sizeof gTalvorFs.tag, v); }
int16_t DatasetOption(const char* v) { return CopyValue(gTalvorFs.dataset, sizeof gTalvorFs.dataset, v); }
int16_t ListOption(const char*) { return gTalvorFs.list = true, 1; }
int16_t LoginOption(const char*) { return gTalvorFs.login = true, 1; }
int16_t LogoutOption(const char*) { return gTalvorFs.logout = true, 1; }
int16_t ResetStationOption(const char*) { return gTalvorFs.resetStation = true, 1; }
int16_t ResetUserOption(const char*) { return gTalvorFs.resetUser = true, 1; }
int16_t ResetAllOption(const char*) { return gTalvorFs.resetAll = true, 1; }
// Set by an empty value, "Yes", "Y" or "On" in any case, or exactly "True" or "1".
int16_t PurgeOption(const char* v) {
    gMeter.purge = *v == '\0' || strcasecmp(v, "Yes") == 0 || strcasecmp(v, "Y") == 0 ||
                   strcasecmp(v, "On") == 0 || std::strcmp(v, "True") == 0 || std::strcmp(v, "1") == 0;
    return 1;
}
int16_t ErrorOption(const char* v) {
    gTalvorFs.error = true;
    return CopyValue(gTalvorFs.errorText, sizeof gTalvorFs.errorText, v);
}

OptionEntry gOptionTable[] = {
    {"?", 0, 0, &HelpOption, ""},
    {"t", 0, 0, &TagOption, "tag"},
    {"d", 1, 0, &DatasetOption, "dataset"},
    {"list", 0, 0, &ListOption, ""},
    {"login", 0, 0, &LoginOption, ""},
    {"logout", 0, 0, &LogoutOption, ""},
    {"resetstation", 0, 0, &ResetStationOption, ""},
    {"resetuser", 0, 0, &ResetUserOption, ""},
    {"resetall", 0, 0, &ResetAllOption, ""},
    {"purge", 0, 0, &PurgeOption, ""},
    {"e", 0, 0, &ErrorOption, ""},
    {"", 0, 0, nullptr, ""},
};

int16_t OptionErrorBox(int16_t code, const char* text) {
    const char* format;
    switch (code) {
        case 1: format = "syntax error with '%s'\n"; break;
        case 2: format = "missing required argument '%s'\n"; break;
        case 3: format = "invalid value for argument '%s'\n"; break;
        default: format = "unknown error with '%s'\n"; break;
    }
    char message[200];
    std::snprintf(message, sizeof message, format, text ? text : "");
    ShowErrorBox(message);
    return 0;
}

void BadTagBox() {
    char text[64];
    std::snprintf(text, sizeof text, "Bad Tag: '%s'", gTalvorFs.tag);
    ShowErrorBox(text);
}

// A dialog that the command exists to show: kFsDone when it was shown, the
// failure code when it was refused.
template <class Show>
int Shown(Show show) {
    int refused = TScreen::refusals();
    show();
    return TScreen::refusals() == refused ? kFsDone : kFsOther;
}

// ---- Commands ------------------------------------------------------------------------

int Login() {
    const char* dataset = gTalvorFs.dataset;
    if (!gTalvorFs.tag[0]) {
        BadTagBox();
        return kFsOther;
    }
    if (!FindUserRecord(dataset)) {
        ShowErrorBox("Unable to create user record.");
        return kFsOther;
    }
    char code[64] = {};
    if (MeterCheckAvailable(gTalvorFs.tag, dataset, code) != 1) return kFsOther;
    // A start whose in-use record is not written is refused: its copy goes back.
    if (!WriteLogin(gMeter.applicationId, dataset, code, kLoginTypeInUse)) {
        DecrementInUseCount(dataset, gMeter.applicationId);
        return kFsOther;
    }
    return kFsDone;
}

// The first command given decides; logouts and resets answer their result as
// the exit code (1 done, 0 not), as batch files expect.
int Dispatch(int argc, char** argv) {
    for (OptionEntry* e = gOptionTable; e->name[0]; ++e) e->seen = 0;  // each run parses afresh
    if (!ParseOptions(argv + 1, argc - 1, gOptionTable, "Velmo Application Agent", &OptionErrorBox)) return kFsOther;
    const TalvorFsOptions& o = gTalvorFs;
    if (o.list) {
        if (!o.tag[0]) return Shown(BadTagBox);
        return Shown([&o] { ShowCurrentUsers(o.tag, o.dataset); });
    }
    if (o.help) {
        ShowUsageDialog();
        return kFsOther;
    }
    if (o.login) return Login();
    if (o.logout) return Logout(o.tag, o.dataset);
    if (o.resetStation || o.resetUser || o.resetAll) {
        uint16_t selection = uint16_t((o.resetUser ? kResetSameUser : 0) | (o.resetStation ? kResetSameStation : 0) |
                                      (o.resetAll ? kResetAll : 0));
        return ResetLogins(selection, o.dataset);
    }
    if (o.error) ShowErrorBox(o.errorText);
    return kFsOther;
}

}  // namespace

void ShowUsageDialog() {
    static const char* const kLines[] = {
        "-List -t:tag -d:dataset",    "-Login -t:tag -d:dataset", "-Logout -t:tag -d:dataset [-purge]",
        "-ResetAll -d:dataset",       "-ResetStation -d:dataset", "-ResetUser -d:dataset",
    };
    auto* d = new TDialog(TRect(16, 2, 63, 19), "Talvor Command Usage");
    for (int i = 0; i < int(std::size(kLines)); ++i) d->insert(new TStaticText(TRect(4, 2 + i, 45, 3 + i), kLines[i]));
    d->insert(new TButton(TRect(31, 14, 43, 16), "Cancel", cmCancel, bfNormal));
    TProgram::deskTop->execView(d);
    TObject::destroy(d);
}

int TalvorFsMain(int argc, char** argv) {
    std::memset(&gTalvorFs, 0, sizeof gTalvorFs);
    gMeter = MeterState{};
    // The launcher that runs this agent has reported a missing record manager.
    if (!BTRVPresent()) return kFsOther;

    SetMeterFrontEnd(&kFullScreenFrontEnd);
    auto* app = new TMeterApp;
    int result;
    if (!NetInit()) {
        // An early exit: the network layer is left without NetEnd.
        ShowErrorBox("Network Initialization Error");
        result = kFsOther;
    } else {
        result = argc < 2 ? Shown(ShowUsageDialog) : Dispatch(argc, argv);
        NetEnd();
    }
    TObject::destroy(app);
    SetMeterFrontEnd(nullptr);
    return result;
}
