// The virtual screen: cells in memory, a queue of keys and actions, and the
// screens the program waited on.
#include <cstdio>
#include <cstdlib>

#include "platform/tv/screen.h"

namespace {
constexpr int kMaxExtraKeys = 64;
}

VirtualScreen::VirtualScreen(int width, int height)
    : size_{width, height}, cells_(size_t(width) * size_t(height)) {}

VirtualScreen& VirtualScreen::type(const std::string& text) {
    for (unsigned char c : text) queue_.push_back(Item{uint16_t(c), nullptr});
    return *this;
}

VirtualScreen& VirtualScreen::press(uint16_t keyCode) {
    queue_.push_back(Item{keyCode, nullptr});
    return *this;
}

VirtualScreen& VirtualScreen::then(std::function<void(const VirtualScreen&)> action) {
    queue_.push_back(Item{0, std::move(action)});
    return *this;
}

VirtualScreen& VirtualScreen::resize(int width, int height) {
    queue_.push_back(Item{0, nullptr, TPoint{width, height}});
    return *this;
}

std::string VirtualScreen::line(int y) const {
    std::string out;
    if (y < 0 || y >= size_.y) return out;
    for (int x = 0; x < size_.x; ++x) AppendUtf8(out, Cp437ToUnicode(cells_[size_t(y * size_.x + x)].ch));
    return out;
}

std::string VirtualScreen::text() const {
    std::string out;
    for (int y = 0; y < size_.y; ++y) {
        out += line(y);
        out += '\n';
    }
    return out;
}

TScreenCell VirtualScreen::cell(int x, int y) const {
    if (x < 0 || y < 0 || x >= size_.x || y >= size_.y) return TScreenCell{};
    return cells_[size_t(y * size_.x + x)];
}

bool VirtualScreen::shows(const std::string& what) const { return text().find(what) != std::string::npos; }

bool VirtualScreen::showed(const std::string& what) const {
    for (const std::string& s : screens_)
        if (s.find(what) != std::string::npos) return true;
    return shows(what);
}

bool VirtualScreen::open() {
    open_ = true;
    return true;
}

void VirtualScreen::close() { open_ = false; }

void VirtualScreen::update(const TScreenCell* cells, TPoint cursor, CursorShape shape) {
    cells_.assign(cells, cells + size_t(size_.x) * size_t(size_.y));
    cursor_ = cursor;
    shape_ = shape;
}

uint16_t VirtualScreen::readKey() {
    std::string now = text();
    if (screens_.empty() || screens_.back() != now) screens_.push_back(now);
    while (!queue_.empty()) {
        Item item = std::move(queue_.front());
        queue_.pop_front();
        if (item.size.x > 0 && item.size.y > 0) {
            size_ = item.size;
            cells_.assign(size_t(size_.x) * size_t(size_.y), TScreenCell{});
            return kbNoKey;
        }
        if (!item.action) return item.key;
        item.action(*this);
    }
    if (++extra_ > kMaxExtraKeys) {
        std::fprintf(stderr, "virtual screen: the program still waits for keys after %d Esc; the screen:\n%s",
                     kMaxExtraKeys, now.c_str());
        std::abort();
    }
    return kbEsc;
}
