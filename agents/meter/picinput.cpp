// The picture input line: its keys under the picture rules, its validity and
// its selected state.
#include "agents/meter/picinput.h"

#include <cstring>

#include "agents/meter/picture.h"

const char* const TPicInputLine::name = "TPicInputLine";
TStreamable* TPicInputLine::build() { return new TPicInputLine(streamableInit); }
namespace {
TStreamableClass RPicInputLine(TPicInputLine::name, &TPicInputLine::build);
}

TPicInputLine::TPicInputLine(const TRect& bounds, int aMaxLen, char* templ)
    : TInputLine(bounds, aMaxLen), mask(templ) {
    if (mask) CompilePicture(mask, data, size_t(maxLen) + 1);
    selStart = selEnd = 0;
    int first = mask ? FirstPlaceholder(mask) : 0;
    int len = int(std::strlen(data));
    curPos = first < len ? first : len;
    firstPos = 0;
    adjustFirstPos();
}

TPicInputLine::~TPicInputLine() = default;

bool TPicInputLine::valid(uint16_t command) {
    if (command != cmCancel && command != cmValid && mask && !PictureComplete(mask, data)) return false;
    return TInputLine::valid(command);
}

void TPicInputLine::setState(uint16_t aState, bool enable) {
    int keep = curPos;
    TInputLine::setState(aState, enable);
    if (aState == sfSelected || (aState == sfActive && (state & sfSelected))) {
        selStart = selEnd = 0;
        int len = int(std::strlen(data));
        curPos = keep < len ? keep : len;
        adjustFirstPos();
        TView::setState(sfCursorIns, true);
    }
}

void TPicInputLine::handleEvent(TEvent& event) {
    if (!mask) {
        TInputLine::handleEvent(event);
        return;
    }
    TView::handleEvent(event);
    if (!(state & sfSelected) || event.what != evKeyDown) return;
    int len = int(std::strlen(data));
    switch (ctrlToArrow(event.keyDown.keyCode)) {
        case kbBack:  // deletes nothing
        case kbLeft:
            if (curPos > 0) --curPos;
            break;
        case kbRight:
            if (curPos < len) ++curPos;
            break;
        case kbHome:
            curPos = 0;
            break;
        case kbEnd:
            curPos = len;
            break;
        case kbIns:
            setState(sfCursorIns, !(state & sfCursorIns));
            break;
        case kbDel:
            if (selStart == selEnd && curPos < len) {
                selStart = curPos;
                selEnd = curPos + 1;
            }
            if (selStart < selEnd) {
                std::memmove(data + selStart, data + selEnd, size_t(len - selEnd) + 1);
                curPos = selStart;
            }
            break;
        default: {
            char c = char(event.keyDown.charScan.charCode);
            if (c == 25) {  // Ctrl-Y
                data[0] = '\0';
                curPos = 0;
                break;
            }
            if (uint8_t(c) < ' ') return;  // the dialog's keys
            int maskLength = int(std::strlen(mask));
            if (curPos >= maskLength || !PictureAccepts(uint8_t(mask[curPos]), c)) {
                TScreen::beep();
                break;
            }
            if (!(state & sfCursorIns)) break;
            if (curPos < len) {
                std::memmove(data + curPos, data + curPos + 1, size_t(len - curPos));
                --len;
            }
            if (len < maxLen) {
                std::memmove(data + curPos + 1, data + curPos, size_t(len - curPos) + 1);
                data[curPos++] = c;
                ++len;
            }
            curPos = SkipLiterals(mask, len, curPos);
        }
    }
    selStart = selEnd = 0;
    adjustFirstPos();
    drawView();
    clearEvent(event);
}

void TPicInputLine::write(opstream& os) const { TInputLine::write(os); }

void* TPicInputLine::read(ipstream& is) {
    mask = nullptr;
    return TInputLine::read(is);
}
