#pragma once
// Shared by the directory client's buffer, search and filter calls: what a
// buffer and a filter being built hold, and how many bytes a reply counts.
//
// A reply counts its bytes as the client's buffer would hold them (a count,
// then per object its header and name, per attribute its header and name,
// per value its length and text), so that what does not fit goes on in the
// next reply of the iteration, an object split over two replies among it.
#include <string>
#include <vector>

#include "platform/net/ndsclient.h"

struct NdsFilter {
    struct Token {
        uint16_t token;
        void* value;
        uint32_t syntax;
    };
    std::vector<Token> tokens;
};

struct NdsBuffer {
    struct Item {  // a filter token put
        uint16_t token;
        std::string text;
    };
    struct Attr {
        std::string name;
        uint32_t syntax = 0;
        std::vector<std::string> values;
    };
    struct Object {
        std::string name;
        NdsObjectInfo info{};
        std::vector<Attr> attributes;
    };

    size_t size = 0;
    uint32_t operation = 0;          // as initialised; 0: not yet
    size_t used = 0;                 // bytes of the names put
    std::vector<std::string> names;  // attribute names put
    bool hasFilter = false;
    std::vector<Item> filter;
    uint32_t replyOf = 0;            // kNdsRead or kNdsSearch once it holds a reply
    std::vector<Object> objects;
    int object = -1;                 // the object being read (a read reply: 0)
    int attribute = -1;              // the attribute being read
    size_t value = 0;                // its next value
};

namespace lan::nds {

constexpr size_t kReplyHeader = 4;
constexpr size_t kObjectHeader = 28;     // its length, information and attribute count
constexpr size_t kAttributeHeader = 12;  // its length, syntax and value count
constexpr size_t kValueHeader = 4;

// Whether the buffer or filter is one the client gave out and has not freed.
bool Known(NdsBuffer* b);
bool Known(NdsFilter* f);
// Whether the tokens put form a filter, up to its end token.
bool FilterValid(const std::vector<NdsBuffer::Item>& items);
// Whether an object of these attributes passes a valid filter.
bool FilterPasses(const std::vector<NdsBuffer::Item>& items, const std::vector<Attribute>& attributes);

}  // namespace lan::nds
