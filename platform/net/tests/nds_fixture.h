#pragma once
// Directory workstations on the test LAN with its standard directory tree,
// and the reading of the directory client's replies.
#include <string>
#include <vector>

#include "platform/net/tests/nw_fixture.h"
#include "platform/testing/ndslan.h"

class NdsTest : public NwTest {
protected:
    void SetUp() override {
        NwTest::SetUp();
        kuvtest::AddDirectory(lan);
    }
    void TearDown() override {
        lan::nds::SplitNextReply(-1, 0);
        NwTest::TearDown();
    }

    // Becomes a directory workstation authenticated as user and starts its client.
    uint16_t DirectoryStation(const std::string& node, const std::string& user, const std::string& server = "FS1",
                              const std::string& extra = "") {
        lan.Write();
        lan::ForgetLan();
        ws::LoadProfileText(kuvtest::DirectoryProfile(lan, node, user, server, extra));
        return NwClientStartup();
    }

    // What the counters of open contexts, buffers and filters show.
    static std::vector<long> Open() {
        return {lan::Counter("nds-contexts"), lan::Counter("nds-buffers"), lan::Counter("nds-filters")};
    }

    struct Attr {
        std::string name;
        std::vector<std::string> values;
        bool operator==(const Attr&) const = default;
    };
    struct Object {
        std::string name;
        std::vector<Attr> attributes;
        bool operator==(const Object&) const = default;
    };

    // The attributes of the reply's current object.
    static std::vector<Attr> ReadAttributes(NdsContext ctx, NdsBuffer* reply, uint32_t count) {
        std::vector<Attr> out;
        for (uint32_t i = 0; i < count; ++i) {
            char name[kNdsNameSize];
            uint32_t values = 0, syntax = 0;
            EXPECT_EQ(NWDSGetAttrName(ctx, reply, name, &values, &syntax), 0);
            Attr a{name, {}};
            for (uint32_t v = 0; v < values; ++v) {
                uint32_t size = 0;
                EXPECT_EQ(NWDSComputeAttrValSize(ctx, reply, syntax, &size), 0);
                std::string value(size, '#');
                EXPECT_EQ(NWDSGetAttrVal(ctx, reply, syntax, value.data()), 0);
                EXPECT_EQ(value.back(), '\0');
                value.pop_back();
                a.values.push_back(value);
            }
            out.push_back(a);
        }
        return out;
    }

    // Every object of a search reply.
    static std::vector<Object> ReadSearchReply(NdsContext ctx, NdsBuffer* reply) {
        uint32_t count = 0;
        EXPECT_EQ(NWDSGetObjectCount(ctx, reply, &count), 0);
        std::vector<Object> out;
        for (uint32_t i = 0; i < count; ++i) {
            char name[kNdsNameSize];
            uint32_t attributes = 0;
            NdsObjectInfo info{};
            EXPECT_EQ(NWDSGetObjectName(ctx, reply, name, &attributes, &info), 0);
            out.push_back({name, ReadAttributes(ctx, reply, attributes)});
        }
        return out;
    }
};
