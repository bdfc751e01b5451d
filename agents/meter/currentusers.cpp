// The dialog of the current users of a program.
#include <cstdio>
#include <cstring>

#include "agents/meter/talvorfs.h"
#include "dataset/dataset.h"
#include "platform/recmgr/protocol.h"
#include "platform/recmgr/status.h"

namespace {

int16_t AddLine(const CurrentUser& entry, void* context) {
    char user[sizeof entry.user.userId + 1], station[sizeof entry.login.station + 1];
    // The fields may fill their whole width.
    CopyString(user, entry.user.userId, sizeof user);
    CopyString(station, entry.login.station, sizeof station);
    char line[80];
    std::snprintf(line, sizeof line, "%-32.32s %s", user, station);
    char* copy = newStr(line);
    if (static_cast<TStringCollection*>(context)->insert(copy) < 0) delete[] copy;
    return 1;
}

}  // namespace

void ShowCurrentUsers(const char* tag, const char* dataset) {
    char title[64];
    std::snprintf(title, sizeof title, "Current Users: %s", tag ? tag : "");
    auto* d = new TDialog(TRect(4, 2, 74, 19), title);
    auto* bar = new TScrollBar(TRect(65, 2, 66, 13));
    d->insert(bar);
    auto* list = new TListBox(TRect(2, 2, 65, 13), 1, bar);
    d->insert(list);
    d->insert(new TButton(TRect(31, 14, 43, 16), "Cancel", cmCancel, bfNormal));
    auto* lines = new TStringCollection(10, 10);
    lines->duplicates = true;  // one line per in-use record, also for two copies on one station
    ListCurrentUsers(dataset, tag, &AddLine, lines);
    list->newList(lines);
    TProgram::deskTop->execView(d);
    TObject::destroy(d);
}
