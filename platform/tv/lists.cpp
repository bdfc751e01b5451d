// Scroll bars, collections, and the list viewer and list box over them.
#include <cstdlib>
#include <cstring>

#include "platform/tv/controls.h"
#include "platform/tv/screen.h"

// ---- TScrollBar -----------------------------------------------------------------------

TScrollBar::TScrollBar(const TRect& bounds) : TView(bounds) {}

void TScrollBar::draw() {
    bool vertical = size.x <= size.y;
    int length = vertical ? size.y : size.x;
    if (length <= 0) return;
    auto put = [&](int i, uint8_t ch, uint8_t role) {
        if (vertical) writeChar(0, i, ch, role, size.x);
        else writeChar(i, 0, ch, role, 1);
    };
    put(0, vertical ? 0x1E : 0x11, roleScrollControls);  // ▲ ◄
    for (int i = 1; i < length - 1; ++i) put(i, 0xB1, roleScrollPage);
    if (length > 1) put(length - 1, vertical ? 0x1F : 0x10, roleScrollControls);  // ▼ ►
    int track = length - 2;
    if (track > 0) {
        int at = 1;
        if (maxVal > minVal) at = 1 + int(long(value - minVal) * (track - 1) / (maxVal - minVal));
        put(at, 0xFE, roleScrollControls);  // ■
    }
}

void TScrollBar::setParams(int aValue, int aMin, int aMax, int aPgStep, int aArStep) {
    if (aMax < aMin) aMax = aMin;
    if (aValue < aMin) aValue = aMin;
    if (aValue > aMax) aValue = aMax;
    value = aValue;
    minVal = aMin;
    maxVal = aMax;
    pgStep = aPgStep;
    arStep = aArStep;
    drawView();
}

void TScrollBar::setValue(int aValue) { setParams(aValue, minVal, maxVal, pgStep, arStep); }

// ---- Collections ----------------------------------------------------------------------

TCollection::TCollection(ccIndex aLimit, ccIndex aDelta) : delta(aDelta) { setLimit(aLimit); }

TCollection::~TCollection() {
    freeAll();
    std::free(items);
}

void TCollection::setLimit(ccIndex aLimit) {
    if (aLimit < count) aLimit = count;
    if (aLimit < 1) aLimit = 1;
    void* grown = std::realloc(items, sizeof(void*) * size_t(aLimit));
    if (!grown) return;
    items = static_cast<void**>(grown);
    limit = aLimit;
}

void* TCollection::at(ccIndex index) const { return index >= 0 && index < count ? items[index] : nullptr; }

ccIndex TCollection::insert(void* item) {
    ccIndex at = count;
    atInsert(at, item);
    return at;
}

void TCollection::atInsert(ccIndex index, void* item) {
    if (index < 0 || index > count) return;
    if (count == limit) setLimit(limit + (delta > 0 ? delta : 1));
    if (count == limit) return;  // no memory: the item stays the caller's
    std::memmove(items + index + 1, items + index, sizeof(void*) * size_t(count - index));
    items[index] = item;
    ++count;
}

void TCollection::atRemove(ccIndex index) {
    if (index < 0 || index >= count) return;
    std::memmove(items + index, items + index + 1, sizeof(void*) * size_t(count - index - 1));
    --count;
}

void TCollection::freeAll() {
    for (ccIndex i = 0; i < count; ++i) freeItem(items[i]);
    count = 0;
}

void TCollection::freeItem(void*) {}

ccIndex TSortedCollection::insert(void* item) {
    ccIndex index = 0;
    if (search(keyOf(item), index) && !duplicates) return -1;
    if (duplicates)  // after the equal ones, in insertion order
        while (index < count && compare(keyOf(items[index]), keyOf(item)) == 0) ++index;
    ccIndex before = count;
    atInsert(index, item);
    return count > before ? index : -1;
}

bool TSortedCollection::search(void* key, ccIndex& index) {
    ccIndex lo = 0, hi = count;
    while (lo < hi) {
        ccIndex mid = lo + (hi - lo) / 2;
        if (compare(keyOf(items[mid]), key) < 0) lo = mid + 1;
        else hi = mid;
    }
    index = lo;
    return lo < count && compare(keyOf(items[lo]), key) == 0;
}

TStringCollection::~TStringCollection() { freeAll(); }

int TStringCollection::compare(void* key1, void* key2) {
    return std::strcmp(static_cast<const char*>(key1), static_cast<const char*>(key2));
}

void TStringCollection::freeItem(void* item) { delete[] static_cast<char*>(item); }

// ---- TListViewer ----------------------------------------------------------------------

TListViewer::TListViewer(const TRect& bounds, int aNumCols, TScrollBar* aHScrollBar, TScrollBar* aVScrollBar)
    : TView(bounds), hScrollBar(aHScrollBar), vScrollBar(aVScrollBar), numCols(aNumCols > 0 ? aNumCols : 1) {
    options |= ofSelectable;
}

void TListViewer::draw() {
    int colWidth = size.x / numCols;
    char text[256];
    for (int y = 0; y < size.y; ++y)
        for (int c = 0; c < numCols; ++c) {
            ccIndex item = topItem + c * size.y + y;
            int x = c * colWidth;
            bool focusedItem = item == focused && range > 0 && (state & sfFocused);
            uint8_t role = focusedItem ? roleListFocused : roleListNormal;
            writeChar(x, y, ' ', role, colWidth);
            if (item < range) {
                int room = colWidth - 1 < int(sizeof text) - 1 ? colWidth - 1 : int(sizeof text) - 1;
                text[0] = '\0';
                getText(text, item, room);
                text[room > 0 ? room : 0] = '\0';
                writeStr(x + 1, y, text, role);
            }
            if (numCols > 1 && c < numCols - 1) writeChar(x + colWidth - 1, y, 0xB3, roleListNormal, 1);  // │
        }
}

void TListViewer::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    if (!(state & sfSelected) || event.what != evKeyDown || range <= 0) return;
    int page = size.y * numCols;
    ccIndex to = focused;
    switch (ctrlToArrow(event.keyDown.keyCode)) {
        case kbUp: to = focused - 1; break;
        case kbDown: to = focused + 1; break;
        case kbPgUp: to = focused - page; break;
        case kbPgDn: to = focused + page; break;
        case kbHome: to = 0; break;
        case kbEnd: to = range - 1; break;
        default: return;
    }
    if (to < 0) to = 0;
    if (to >= range) to = range - 1;
    focusItem(to);
    clearEvent(event);
}

void TListViewer::getText(char* dest, ccIndex, int) { dest[0] = '\0'; }

void TListViewer::focusItem(ccIndex item) {
    focused = item;
    int page = size.y * numCols;
    if (item < topItem) topItem = item;
    else if (page > 0 && item >= topItem + page) topItem = item - page + 1;
    if (vScrollBar) vScrollBar->setValue(item);
    drawView();
}

void TListViewer::setRange(ccIndex aRange) {
    range = aRange < 0 ? 0 : aRange;
    if (focused >= range) focused = range > 0 ? range - 1 : 0;
    if (topItem > focused) topItem = focused;
    if (vScrollBar) vScrollBar->setParams(focused, 0, range > 0 ? range - 1 : 0, size.y - 1, 1);
    drawView();
}

// ---- TListBox -------------------------------------------------------------------------

TListBox::TListBox(const TRect& bounds, int aNumCols, TScrollBar* aScrollBar)
    : TListViewer(bounds, aNumCols, nullptr, aScrollBar) {
    setRange(0);
}

TListBox::~TListBox() { TObject::destroy(items); }

void TListBox::getText(char* dest, ccIndex item, int maxLen) {
    const char* text = items ? static_cast<const char*>(items->at(item)) : nullptr;
    int n = 0;
    while (text && n < maxLen && text[n]) {
        dest[n] = text[n];
        ++n;
    }
    dest[n] = '\0';
}

void TListBox::newList(TCollection* aList) {
    TObject::destroy(items);
    items = aList;
    topItem = focused = 0;
    setRange(aList ? aList->count : 0);
    if (range > 0) focusItem(0);
    drawView();
}
