// The group: its subviews in insertion order, the current view, the routing
// of events to its subviews, and the modal loop.
#include <cstdlib>

#include "platform/tv/controls.h"
#include "platform/tv/screen.h"
#include "platform/tv/views.h"

TGroup::TGroup(const TRect& bounds) : TView(bounds) {}

TGroup::~TGroup() {
    current = nullptr;
    for (int i = count_ - 1; i >= 0; --i) {
        TView* v = views_[i];
        v->owner = nullptr;
        delete v;
    }
    std::free(views_);
}

void TGroup::draw() {
    for (int i = 0; i < count_; ++i)
        if (views_[i]->state & sfVisible) views_[i]->drawWithShadow();
}

void TGroup::handleEvent(TEvent& event) {
    TView::handleEvent(event);
    auto deliver = [&event](TView* v) {
        if (event.what == evNothing || !v || (v->state & sfDisabled) || !(v->eventMask & event.what)) return;
        v->handleEvent(event);
    };
    if (event.what & (evKeyDown | evCommand)) {
        phase = phPreProcess;
        for (int i = 0; i < count_; ++i)
            if (views_[i]->options & ofPreProcess) deliver(views_[i]);
        phase = phFocused;
        deliver(current);
        phase = phPostProcess;
        for (int i = 0; i < count_; ++i)
            if (views_[i]->options & ofPostProcess) deliver(views_[i]);
        phase = phFocused;
    } else if (event.what & evBroadcast) {
        for (int i = 0; i < count_; ++i) deliver(views_[i]);
    }
}

void TGroup::setState(uint16_t aState, bool enable) {
    TView::setState(aState, enable);
    if (aState & sfActive)
        for (int i = 0; i < count_; ++i) views_[i]->setState(sfActive, enable);
    if ((aState & sfFocused) && current) current->setState(sfFocused, enable);
}

bool TGroup::valid(uint16_t command) {
    for (int i = 0; i < count_; ++i)
        if (!views_[i]->valid(command)) return false;
    return true;
}

uint16_t TGroup::execute() {
    do {
        endState = 0;
        do {
            TEvent event;
            getEvent(event);
            handleEvent(event);
        } while (endState == 0);
    } while (!valid(endState));
    return endState;
}

void TGroup::endModal(uint16_t command) {
    if (state & sfModal) endState = command;
    else TView::endModal(command);
}

void TGroup::insert(TView* p) {
    if (!p || p->owner) return;
    if (count_ == capacity_) {
        int grown = capacity_ ? capacity_ * 2 : 8;
        void* more = std::realloc(views_, sizeof(TView*) * size_t(grown));
        if (!more) return;
        views_ = static_cast<TView**>(more);
        capacity_ = grown;
    }
    views_[count_++] = p;
    p->owner = this;
    if (state & sfActive) p->setState(sfActive, true);
    if ((p->options & ofSelectable) && (p->state & sfVisible)) setCurrent(p);
    drawView();
}

void TGroup::remove(TView* p) {
    int at = -1;
    for (int i = 0; i < count_; ++i)
        if (views_[i] == p) at = i;
    if (at < 0) return;
    if (current == p) setCurrent(nullptr);
    for (int i = at; i + 1 < count_; ++i) views_[i] = views_[i + 1];
    --count_;
    p->owner = nullptr;
    if (p->state & sfActive) p->setState(sfActive, false);
    drawView();
}

uint16_t TGroup::execView(TView* p) {
    if (!p) return cmCancel;
    if (!TScreen::open()) {
        auto* w = dynamic_cast<TWindow*>(p);
        TScreen::refuse("dialog", w && w->getTitle() ? w->getTitle() : "");
        return cmCancel;
    }
    TGroup* savedOwner = p->owner;
    TView* savedCurrent = current;
    p->setState(sfModal, true);
    if (!savedOwner) insert(p);
    setCurrent(p);
    uint16_t result = p->execute();
    if (!savedOwner) remove(p);
    setCurrent(savedCurrent);
    p->setState(sfModal, false);
    return result;
}

void TGroup::setCurrent(TView* p) {
    if (current == p) return;
    if (current) {
        if (state & sfFocused) current->setState(sfFocused, false);
        current->setState(sfSelected, false);
    }
    current = p;
    if (p) {
        p->setState(sfSelected, true);
        if (state & sfFocused) p->setState(sfFocused, true);
    }
}

void TGroup::selectNext(bool backwards) {
    if (count_ == 0) return;
    int start = -1;
    for (int i = 0; i < count_; ++i)
        if (views_[i] == current) start = i;
    for (int step = 1; step <= count_; ++step) {
        int i = start < 0 ? (backwards ? count_ - step : step - 1)
                          : ((start + (backwards ? -step : step)) % count_ + count_) % count_;
        TView* v = views_[i];
        if ((v->options & ofSelectable) && (v->state & sfVisible) && !(v->state & sfDisabled)) {
            setCurrent(v);
            return;
        }
    }
}
