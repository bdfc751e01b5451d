// The directory client's search filters: the tokens added to a filter
// being built, the filter put into a buffer (its form checked), and the
// test of an object against it.
#include <cctype>
#include <set>

#include "platform/net/ndsbuffer.h"

using namespace lan::nds;

namespace {

std::set<NdsFilter*>& Filters() {
    static std::set<NdsFilter*> f;
    return f;
}

void FreeFilter(NdsFilter* f, NdsFreeValue freeValue) {
    if (freeValue)
        for (const NdsFilter::Token& t : f->tokens)
            if (t.value) freeValue(t.syntax, t.value);
    Filters().erase(f);
    delete f;
    lan::Count("nds-filters", -1);
}

char Fold(char c) { return c == '_' ? ' ' : char(std::toupper(static_cast<unsigned char>(c))); }

// DOS-style patterns: * any run of characters; otherwise without regard to
// case, a blank and "_" alike.
bool Matches(const char* pattern, const char* text) {
    for (; *pattern; ++pattern, ++text) {
        if (*pattern == '*') {
            for (const char* rest = text;; ++rest) {
                if (Matches(pattern + 1, rest)) return true;
                if (!*rest) return false;
            }
        }
        if (!*text || Fold(*pattern) != Fold(*text)) return false;
    }
    return *text == '\0';
}

// A filter: expression := term { | term }; term := factor { & factor };
// factor := ( expression ) | name = value. With no attributes given it only
// checks the form.
class Filter {
public:
    Filter(const std::vector<NdsBuffer::Item>& items, const std::vector<Attribute>* attrs) : items_(items), attrs_(attrs) {}
    // Whether the whole filter has the form, up to its end token.
    bool Valid() {
        pos_ = 0;
        ok_ = true;
        Expression();
        return ok_ && Next() == kNdsTokEnd && pos_ + 1 == items_.size();
    }
    bool Passes() {
        pos_ = 0;
        ok_ = true;
        return Expression() && ok_;
    }

private:
    const std::vector<NdsBuffer::Item>& items_;
    const std::vector<Attribute>* attrs_;
    size_t pos_ = 0;
    bool ok_ = true;

    uint16_t Next() const { return pos_ < items_.size() ? items_[pos_].token : uint16_t(0xFFFF); }
    bool Expression() {
        bool any = Term();
        while (ok_ && Next() == kNdsTokOr) {
            ++pos_;
            any = Term() || any;
        }
        return any;
    }
    bool Term() {
        bool all = Factor();
        while (ok_ && Next() == kNdsTokAnd) {
            ++pos_;
            all = Factor() && all;
        }
        return all;
    }
    bool Factor() {
        if (Next() == kNdsTokLeftParen) {
            ++pos_;
            bool v = Expression();
            if (Next() != kNdsTokRightParen) ok_ = false;
            ++pos_;
            return v;
        }
        if (Next() != kNdsTokName || pos_ + 2 >= items_.size() || items_[pos_ + 1].token != kNdsTokEquals ||
            items_[pos_ + 2].token != kNdsTokValue) {
            ok_ = false;
            return false;
        }
        const std::string& name = items_[pos_].text;
        const std::string& value = items_[pos_ + 2].text;
        pos_ += 3;
        if (!attrs_) return false;
        for (const Attribute& a : *attrs_)
            if (lan::SameName(a.name, name))
                for (const std::string& v : a.values)
                    if (Matches(value.c_str(), v.c_str())) return true;
        return false;
    }
};

}  // namespace

bool lan::nds::Known(NdsFilter* f) { return f && Filters().count(f); }

bool lan::nds::FilterValid(const std::vector<NdsBuffer::Item>& items) { return Filter(items, nullptr).Valid(); }

bool lan::nds::FilterPasses(const std::vector<NdsBuffer::Item>& items, const std::vector<Attribute>& attributes) {
    return Filter(items, &attributes).Passes();
}

int32_t NWDSAllocFilter(NdsFilter** cursor) {
    if (int32_t f = EnterDs("NWDSAllocFilter")) return f;
    if (!cursor) return kNdsInvalidParameter;
    auto* f = new NdsFilter;
    Filters().insert(f);
    lan::Count("nds-filters");
    *cursor = f;
    return 0;
}

int32_t NWDSAddFilterToken(NdsFilter* cursor, uint16_t token, void* value, uint32_t syntax) {
    if (int32_t f = EnterDs("NWDSAddFilterToken")) return f;
    if (!Known(cursor)) return kNdsInvalidHandle;
    if (!cursor->tokens.empty() && cursor->tokens.back().token == kNdsTokEnd) return kNdsBadToken;
    switch (token) {
    case kNdsTokName:
    case kNdsTokValue:
        if (!value) return kNdsInvalidParameter;
        break;
    case kNdsTokEnd:
    case kNdsTokOr:
    case kNdsTokAnd:
    case kNdsTokLeftParen:
    case kNdsTokRightParen:
    case kNdsTokEquals:
        value = nullptr;  // a delimiter carries none
        break;
    default:
        return kNdsBadToken;
    }
    cursor->tokens.push_back({token, value, syntax});
    return 0;
}

int32_t NWDSPutFilter(NdsContext context, NdsBuffer* buffer, NdsFilter* cursor, NdsFreeValue freeValue) {
    if (int32_t f = EnterDs("NWDSPutFilter")) return f;
    Context* ctx = nullptr;
    const lan::DirectoryTree* tree = nullptr;
    if (int32_t e = Use(context, ctx, tree)) return e;
    if (!Known(buffer) || !Known(cursor)) return kNdsInvalidHandle;
    if (buffer->operation != kNdsSearchFilter) return kNdsBadVerb;
    std::vector<NdsBuffer::Item> items;
    size_t bytes = kReplyHeader;
    for (const NdsFilter::Token& t : cursor->tokens) {
        items.push_back({t.token, t.value ? static_cast<const char*>(t.value) : ""});
        bytes += kValueHeader + items.back().text.size() + 1;
    }
    // No token at all, or only the end: no filter, every object passes.
    bool empty = items.empty() || (items.size() == 1 && items[0].token == kNdsTokEnd);
    if (!empty && !FilterValid(items)) return kNdsBadToken;
    if (bytes > buffer->size) return kNdsBufferFull;
    buffer->hasFilter = !empty;
    buffer->filter = empty ? std::vector<NdsBuffer::Item>{} : items;
    FreeFilter(cursor, freeValue);
    return 0;
}

void NwDsReleaseFilter(NdsFilter* cursor, NdsFreeValue freeValue) {
    if (Known(cursor)) FreeFilter(cursor, freeValue);
}

namespace lan::nds {

std::vector<std::pair<uint16_t, std::string>> FilterTokens(const NdsFilter* cursor) {
    std::vector<std::pair<uint16_t, std::string>> out;
    if (!cursor || !Known(const_cast<NdsFilter*>(cursor))) return out;
    for (const NdsFilter::Token& t : cursor->tokens)
        out.emplace_back(t.token, t.value ? static_cast<const char*>(t.value) : "");
    return out;
}

}  // namespace lan::nds
