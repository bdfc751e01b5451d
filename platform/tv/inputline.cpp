// The input line: its text and positions, its editing keys, its drawing and
// its stream form.
#include <cstring>

#include "platform/tv/controls.h"
#include "platform/tv/screen.h"

const char* const TInputLine::name = "TInputLine";
TStreamable* TInputLine::build() { return new TInputLine(streamableInit); }
namespace {
TStreamableClass RInputLine(TInputLine::name, &TInputLine::build);
}

TInputLine::TInputLine(const TRect& bounds, int aMaxLen) : TView(bounds) {
    maxLen = aMaxLen > 1 ? aMaxLen - 1 : 0;
    data = new char[size_t(maxLen) + 1];
    std::memset(data, 0, size_t(maxLen) + 1);
    state |= sfCursorVis;
    options |= ofSelectable;
}

TInputLine::~TInputLine() { delete[] data; }

void TInputLine::draw() {
    writeChar(0, 0, ' ', roleInputNormal, size.x);
    int len = data ? int(std::strlen(data)) : 0;
    int room = size.x - 2;
    for (int i = 0; i < room && firstPos + i < len; ++i) {
        int at = firstPos + i;
        bool selected = (state & sfFocused) && at >= selStart && at < selEnd;
        writeChar(1 + i, 0, uint8_t(data[at]), selected ? roleInputSelected : roleInputNormal, 1);
    }
    if (firstPos > 0) writeChar(0, 0, 0x11, roleInputArrows, 1);                // ◄
    if (len - firstPos > room) writeChar(size.x - 1, 0, 0x10, roleInputArrows, 1);  // ►
    cursor = {curPos - firstPos + 1, 0};  // set here: drawing never asks for another drawing
}

void TInputLine::adjustFirstPos() {
    if (firstPos > curPos) firstPos = curPos;
    if (firstPos < curPos - size.x + 3) firstPos = curPos - size.x + 3;
    if (firstPos < 0) firstPos = 0;
}

void TInputLine::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (!(state & sfSelected) || event.what != evKeyDown) return;
    int len = int(std::strlen(data));
    auto deleteSelection = [&] {
        if (selStart < selEnd) {
            std::memmove(data + selStart, data + selEnd, size_t(len - selEnd) + 1);
            curPos = selStart;
            len -= selEnd - selStart;
        }
        selStart = selEnd = 0;
    };
    switch (ctrlToArrow(event.keyDown.keyCode)) {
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
        case kbBack:
            if (selStart < selEnd) {
                deleteSelection();
            } else if (curPos > 0) {
                std::memmove(data + curPos - 1, data + curPos, size_t(len - curPos) + 1);
                --curPos;
            }
            break;
        case kbDel:
            if (selStart == selEnd && curPos < len) {
                selStart = curPos;
                selEnd = curPos + 1;
            }
            deleteSelection();
            break;
        case kbIns:
            setState(sfCursorIns, !(state & sfCursorIns));
            break;
        default: {
            uint8_t c = event.keyDown.charScan.charCode;
            if (c == 25) {  // Ctrl-Y
                data[0] = '\0';
                curPos = 0;
            } else if (c >= ' ') {
                deleteSelection();
                if ((state & sfCursorIns) && curPos < len) {
                    std::memmove(data + curPos, data + curPos + 1, size_t(len - curPos));
                    --len;
                }
                if (len < maxLen) {
                    std::memmove(data + curPos + 1, data + curPos, size_t(len - curPos) + 1);
                    data[curPos++] = char(c);
                }
            } else {
                return;  // other control keys are the owner's
            }
        }
    }
    selStart = selEnd = 0;
    adjustFirstPos();
    drawView();
    clearEvent(event);
}

void TInputLine::setState(uint16_t aState, bool enable) {
    TView::setState(aState, enable);
    if (aState == sfSelected || (aState == sfActive && (state & sfSelected))) selectAll(enable);
}

void TInputLine::selectAll(bool enable) {
    selStart = 0;
    selEnd = enable ? int(std::strlen(data)) : 0;
    curPos = selEnd;
    adjustFirstPos();
    drawView();
}

bool TInputLine::valid(uint16_t command) { return TView::valid(command); }

uint16_t TInputLine::dataSize() { return uint16_t(maxLen + 1); }

void TInputLine::getData(void* rec) { std::memcpy(rec, data, dataSize()); }

void TInputLine::setData(void* rec) {
    std::memcpy(data, rec, size_t(maxLen));
    data[maxLen] = '\0';
    selectAll(true);
}

void TInputLine::write(opstream& os) const {
    TView::write(os);
    os.writeWord(uint16_t(maxLen));
    os.writeWord(uint16_t(curPos));
    os.writeWord(uint16_t(firstPos));
    os.writeWord(uint16_t(selStart));
    os.writeWord(uint16_t(selEnd));
    os.writeString(data);
}

void* TInputLine::read(ipstream& is) {
    TView::read(is);
    maxLen = is.readWord();
    curPos = is.readWord();
    firstPos = is.readWord();
    selStart = is.readWord();
    selEnd = is.readWord();
    char* text = is.readString(size_t(maxLen));
    delete[] data;
    data = new char[size_t(maxLen) + 1];
    std::memcpy(data, text, std::strlen(text) + 1);
    delete[] text;
    // Positions that a damaged stream puts outside the text are brought back into it.
    int len = int(std::strlen(data));
    auto clamp = [len](int& v) { v = v < 0 ? 0 : v > len ? len : v; };
    clamp(curPos);
    clamp(firstPos);
    clamp(selStart);
    clamp(selEnd);
    if (selStart > selEnd) selStart = selEnd;
    return this;
}
