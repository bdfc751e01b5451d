// Project codes: the check against the list of valid codes (file 9) and the
// entry of a start's code, preset or in the dialog with a picture line.
#include <cstdio>
#include <cstring>

#include "agents/meter/picinput.h"
#include "agents/meter/picture.h"
#include "agents/meter/talvorfs.h"
#include "dataset/dataset.h"
#include "platform/recmgr/protocol.h"

namespace {

constexpr int16_t kCodeSize = 64;  // the code buffer of a start

}  // namespace

int16_t EnterProjectCode(char* templ, uint16_t flags, char* code, const char* dataset) {
    if (flags == kProjectCodePreset) {
        ExpandProjectCode(templ, code, kCodeSize);
        return 1;
    }
    int room = PictureRoom(templ);
    auto* d = new TDialog(TRect(16, 2, 63, 9), "Enter Project Code");
    d->insert(new TButton(TRect(16, 4, 28, 6), "~O~K", cmOK, bfDefault));
    d->insert(new TButton(TRect(31, 4, 43, 6), "Cancel", cmCancel, bfNormal));
    auto* line = new TPicInputLine(TRect(2, 2, 43, 3), room + 1, templ);
    d->insert(line);
    uint16_t result = TProgram::deskTop->execView(d);
    if (result == cmOK) {
        CopyString(code, line->data, 32);
        if (!CheckProjectCode(code, dataset, flags)) {
            char text[80];
            std::snprintf(text, sizeof text, "The project code '%s' is invalid.", code);
            ShowErrorBox(text);
            code[0] = '\0';
            TObject::destroy(d);
            return 0;
        }
    }
    TObject::destroy(d);
    return result == cmOK;
}
