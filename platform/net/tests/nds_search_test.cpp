// The directory client's buffers, reads, searches and filters: iterations
// over replies that end where the buffer is full (an object split over two
// replies among them), at most the asked count of objects a search reply,
// the base and scope of a search, and filters put into a buffer.
#include <map>

#include "platform/net/tests/nds_fixture.h"

namespace {

using nlohmann::json;

int g_freed = 0;
int16_t FreeValue(uint32_t, void* value) {
    ++g_freed;
    std::free(value);
    return 0;
}

class NdsSearch : public NdsTest {
protected:
    NdsContext ctx = 0;

    void SetUp() override {
        NdsTest::SetUp();
        g_freed = 0;
    }
    // Starts John Doe's workstation and opens a context that gives full
    // names out and takes names from the root.
    void Start() {
        ASSERT_EQ(DirectoryStation(kNodeA, kuvtest::kJohnDoe), 0);
        lan::ResetCounters();
        ctx = NwDsOpenContext();
        ASSERT_EQ(NWDSSetContext(ctx, kNdsKeyFlags, &kFull), 0);
    }
    static constexpr uint32_t kFull = kNdsDerefAliases | kNdsTranslateStrings;
    void TearDown() override {
        if (ctx) EXPECT_EQ(NWDSFreeContext(ctx), 0);
        EXPECT_EQ(Open(), (std::vector<long>{0, 0, 0})) << "contexts, buffers, filters";
        NdsTest::TearDown();
    }

    NdsBuffer* Buffer(uint32_t operation, size_t size = 1024) {
        NdsBuffer* b = nullptr;
        EXPECT_EQ(NWDSAllocBuf(size, &b), 0);
        if (operation) EXPECT_EQ(NWDSInitBuf(ctx, operation, b), 0);
        return b;
    }
    NdsBuffer* Names(uint32_t operation, std::initializer_list<const char*> names) {
        NdsBuffer* b = Buffer(operation);
        for (const char* n : names) EXPECT_EQ(NWDSPutAttrName(ctx, b, n), 0);
        return b;
    }

    // A filter buffer holding the tokens (name and value texts as heap copies).
    NdsBuffer* FilterOf(const std::vector<std::pair<uint16_t, const char*>>& tokens) {
        NdsFilter* f = nullptr;
        EXPECT_EQ(NWDSAllocFilter(&f), 0);
        for (const auto& [token, text] : tokens)
            EXPECT_EQ(NWDSAddFilterToken(f, token, text ? ::strdup(text) : nullptr, kNdsSyntaxCaseIgnore), 0);
        NdsBuffer* b = Buffer(kNdsSearchFilter);
        EXPECT_EQ(NWDSPutFilter(ctx, b, f, FreeValue), 0);
        return b;
    }
    NdsBuffer* ClassFilter(const char* cls) {
        return FilterOf({{kNdsTokName, "Object Class"}, {kNdsTokEquals, nullptr}, {kNdsTokValue, cls}, {kNdsTokEnd, nullptr}});
    }

    // Every reply of a read, its attributes.
    std::vector<std::vector<Attr>> ReadAll(const char* object, NdsBuffer* names, uint8_t all = 0,
                                           uint32_t infoType = kNdsNamesAndValues, int32_t* rc = nullptr) {
        NdsBuffer* reply = Buffer(0);
        std::vector<std::vector<Attr>> out;
        int32_t iteration = kNdsIterationStart;
        do {
            int32_t e = NWDSRead(ctx, object, infoType, all, names, &iteration, reply);
            if (rc) *rc = e;
            if (e) break;
            uint32_t count = 0;
            EXPECT_EQ(NWDSGetAttrCount(ctx, reply, &count), 0);
            out.push_back(ReadAttributes(ctx, reply, count));
        } while (iteration != kNdsIterationStart && out.size() < 1000);
        NwDsReleaseBuffer(reply);
        return out;
    }

    // Every reply of a search.
    std::vector<std::vector<Object>> SearchAll(const char* base, int scope, NdsBuffer* filter, size_t size = 1024,
                                               int32_t max = 100, int32_t* rc = nullptr) {
        NdsBuffer* names = Names(kNdsSearch, {"Object Class"});
        NdsBuffer* reply = Buffer(kNdsSearch, size);
        std::vector<std::vector<Object>> out;
        int32_t iteration = kNdsIterationStart, searched = 0;
        do {
            int32_t e = NWDSSearch(ctx, base, scope, 1, filter, kNdsNamesAndValues, 0, names, &iteration, max, &searched,
                                   reply);
            if (rc) *rc = e;
            if (e) break;
            out.push_back(ReadSearchReply(ctx, reply));
        } while (iteration != kNdsIterationStart && out.size() < 1000);
        NwDsReleaseBuffer(names);
        NwDsReleaseBuffer(reply);
        if (filter) NwDsReleaseBuffer(filter);
        return out;
    }
    // The names of a search's objects, each split object once.
    static std::vector<std::string> NamesOf(const std::vector<std::vector<Object>>& replies) {
        std::vector<std::string> out;
        for (const auto& r : replies)
            for (const Object& o : r)
                if (out.empty() || out.back() != o.name) out.push_back(o.name);
        return out;
    }
    // Adds an organizational unit Many.Acme of n users.
    void ManyUsers(int n) {
        json& objects = lan.doc["directory"]["objects"];
        objects.push_back({{"name", "OU=Many.O=Acme"}});
        for (int i = 0; i < n; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "CN=User %03d.OU=Many.O=Acme", i);
            objects.push_back({{"name", name}, {"class", "User"}});
        }
    }
};

const std::vector<std::string> kUser = {"User", "Organizational Person", "Person", "Top"};

TEST_F(NdsSearch, AReadGivesTheAttributesAsked) {
    Start();
    NdsBuffer* names = Names(kNdsRead, {"Group Membership", "Message Server"});
    EXPECT_EQ(ReadAll("John_Doe.Sales.Acme", names),
              (std::vector<std::vector<Attr>>{{{"Group Membership", {"CN=STAFF.OU=Sales.O=Acme", "CN=EVERYONE.O=Acme"}},
                                               {"Message Server", {"CN=FS1.O=Acme"}}}}));
    // Typeless names; only the names of the attributes.
    uint32_t typeless = kFull | kNdsTypelessNames;
    ASSERT_EQ(NWDSSetContext(ctx, kNdsKeyFlags, &typeless), 0);
    EXPECT_EQ(ReadAll(".CN=John Doe.OU=Sales.O=Acme", names)[0][0].values,
              (std::vector<std::string>{"STAFF.Sales.Acme", "EVERYONE.Acme"}));
    EXPECT_EQ(ReadAll("John_Doe.Sales.Acme", names, 0, kNdsNamesOnly),
              (std::vector<std::vector<Attr>>{{{"Group Membership", {}}, {"Message Server", {}}}}));
    // Every attribute: the class chain first, the naming attribute, then what it has.
    EXPECT_EQ(ReadAll("STAFF.Sales.Acme", nullptr, 1),
              (std::vector<std::vector<Attr>>{{{"Object Class", {"Group", "Top"}},
                                               {"CN", {"STAFF"}},
                                               {"Member", {"John Doe.Sales.Acme", "Mary Major.Sales.Acme"}}}}));
    // None of the attributes asked: the read fails.
    int32_t rc = 0;
    NdsBuffer* server = Names(kNdsRead, {"Message Server"});
    EXPECT_TRUE(ReadAll("Nomad.Sales.Acme", server, 0, kNdsNamesAndValues, &rc).empty());
    EXPECT_EQ(rc, kNdsNoSuchAttribute);
    EXPECT_TRUE(ReadAll("Nobody", server, 0, kNdsNamesAndValues, &rc).empty());
    EXPECT_EQ(rc, kNdsNoSuchEntry);
    NdsBuffer* wrong = Names(kNdsSearch, {"Message Server"});
    EXPECT_TRUE(ReadAll("John_Doe.Sales.Acme", wrong, 0, kNdsNamesAndValues, &rc).empty());
    EXPECT_EQ(rc, kNdsBadVerb) << "a names buffer for a search";
    NdsBuffer* reply = Buffer(0);
    int32_t iteration = 12345;
    EXPECT_EQ(NWDSRead(ctx, "John_Doe", 1, 0, names, &iteration, reply), kNdsInvalidHandle) << "no such iteration";
    uint32_t count = 0;
    EXPECT_EQ(NWDSGetAttrCount(ctx, reply, &count), kNdsBadVerb) << "no reply in it yet";
    for (NdsBuffer* b : {names, server, wrong, reply}) NwDsReleaseBuffer(b);
}

TEST_F(NdsSearch, AReadOfManyValuesIteratesOverReplies) {
    // Mary in 40 groups: more than one 1024-byte reply holds.
    json& objects = lan.doc["directory"]["objects"];
    for (int i = 0; i < 40; ++i) {
        std::string g = "CN=Group Number " + std::to_string(i) + ".OU=Sales.O=Acme";
        objects.push_back({{"name", g}, {"class", "Group"}});
        objects[12]["groups"].push_back(g);
    }
    Start();
    NdsBuffer* names = Names(kNdsRead, {"Group Membership"});
    auto replies = ReadAll("Mary_Major.Sales.Acme", names);
    ASSERT_GT(replies.size(), 1u);
    std::vector<std::string> all;
    for (const auto& r : replies) {
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].name, "Group Membership") << "each reply names the attribute it goes on with";
        all.insert(all.end(), r[0].values.begin(), r[0].values.end());
    }
    ASSERT_EQ(all.size(), 43u);
    EXPECT_EQ(all[0], "CN=STAFF.OU=Sales.O=Acme");
    EXPECT_EQ(all[42], "CN=Group Number 39.OU=Sales.O=Acme");
    // A reply made to end after one value.
    lan::nds::SplitNextReply(0, 1);
    replies = ReadAll("Mary_Major.Sales.Acme", names);
    ASSERT_GT(replies.size(), 1u);
    EXPECT_EQ(replies[0], (std::vector<Attr>{{"Group Membership", {"CN=STAFF.OU=Sales.O=Acme"}}}));
    EXPECT_EQ(replies[1][0].values[0], "CN=ADMIN.OU=Sales.O=Acme");
    // A buffer too small for a single value.
    NdsBuffer* tiny = Buffer(0, 20);
    int32_t iteration = kNdsIterationStart;
    EXPECT_EQ(NWDSRead(ctx, "Mary_Major.Sales.Acme", 1, 0, names, &iteration, tiny), kNdsInsufficientBuffer);
    NwDsReleaseBuffer(tiny);
    NwDsReleaseBuffer(names);
}

TEST_F(NdsSearch, BaseScopeAndFilter) {
    Start();
    struct Case {
        const char* what;
        const char* base;
        int scope;
        std::vector<std::pair<uint16_t, const char*>> filter;  // empty: no filter buffer
        std::vector<std::string> found;
    } cases[] = {
        {"users of the name context", "", kNdsScopeOneLevel, {{14, "Object Class"}, {7, nullptr}, {6, "User"}, {0, nullptr}},
         {"CN=John Doe.OU=Sales.O=Acme", "CN=Mary Major.OU=Sales.O=Acme", "CN=Nomad.OU=Sales.O=Acme"}},
        {"users below Acme, the subtree", ".O=Acme", kNdsScopeSubtree, {{14, "Object Class"}, {7, nullptr}, {6, "User"}, {0, nullptr}},
         {"CN=John Doe.OU=Sales.O=Acme", "CN=Mary Major.OU=Sales.O=Acme", "CN=Eve.OU=East.OU=Sales.O=Acme",
          "CN=Jane Roe.OU=Other.O=Acme", "CN=Nomad.OU=Sales.O=Acme"}},
        {"users at Acme itself", ".O=Acme", kNdsScopeOneLevel, {{14, "Object Class"}, {7, nullptr}, {6, "User"}, {0, nullptr}}, {}},
        {"the subtree holds its base", ".Sales.Acme", kNdsScopeSubtree,
         {{14, "Object Class"}, {7, nullptr}, {6, "Organizational Unit"}, {0, nullptr}},
         {"OU=Sales.O=Acme", "OU=East.OU=Sales.O=Acme"}},
        {"the base alone", ".Sales.Acme", kNdsScopeBase, {}, {"OU=Sales.O=Acme"}},
        {"J* users", ".Acme", kNdsScopeSubtree,
         {{4, nullptr}, {14, "Object Class"}, {7, nullptr}, {6, "User"}, {2, nullptr}, {14, "CN"}, {7, nullptr}, {6, "J*"}, {5, nullptr}, {0, nullptr}},
         {"CN=John Doe.OU=Sales.O=Acme", "CN=Jane Roe.OU=Other.O=Acme"}},
        {"groups or countries from the root", "[Root]", kNdsScopeSubtree,
         {{14, "Object Class"}, {7, nullptr}, {6, "Group"}, {1, nullptr}, {14, "Object Class"}, {7, nullptr}, {6, "Country"}, {0, nullptr}},
         {"CN=EVERYONE.O=Acme", "CN=STAFF.OU=Sales.O=Acme", "CN=ADMIN.OU=Sales.O=Acme", "CN=STAFF.OU=Other.O=Acme", "C=US"}},
        {"and before or", "[Root]", kNdsScopeSubtree,
         {{14, "CN"}, {7, nullptr}, {6, "STAFF"}, {2, nullptr}, {14, "Object Class"}, {7, nullptr}, {6, "User"},
          {1, nullptr}, {14, "O"}, {7, nullptr}, {6, "Globex"}, {0, nullptr}},
         {"O=Globex.C=US"}},
        {"a blank and _ alike, any case", "[Root]", kNdsScopeSubtree, {{14, "cn"}, {7, nullptr}, {6, "print_queue*"}, {0, nullptr}},
         {"CN=Print Queue 1.OU=Sales.O=Acme"}},
        {"the top containers", "[Root]", kNdsScopeOneLevel, {}, {"O=Acme", "O=BigAcme", "C=US"}},
        {"an empty filter", ".Other.Acme", kNdsScopeOneLevel, {{0, nullptr}}, {"CN=STAFF.OU=Other.O=Acme", "CN=Jane Roe.OU=Other.O=Acme"}},
    };
    for (const Case& c : cases) {
        NdsBuffer* filter = c.filter.empty() ? nullptr : FilterOf(c.filter);
        EXPECT_EQ(NamesOf(SearchAll(c.base, c.scope, filter)), c.found) << c.what;
    }
    int32_t rc = 0;
    EXPECT_TRUE(SearchAll(".Nowhere.Acme", kNdsScopeSubtree, nullptr, 1024, 100, &rc).empty());
    EXPECT_EQ(rc, kNdsNoSuchEntry);
    EXPECT_TRUE(SearchAll(".Acme", 3, nullptr, 1024, 100, &rc).empty());
    EXPECT_EQ(rc, kNdsInvalidParameter);
    NdsBuffer* notFilter = Buffer(kNdsSearch);
    EXPECT_TRUE(SearchAll(".Acme", 1, notFilter, 1024, 100, &rc).empty());
    EXPECT_EQ(rc, kNdsBadVerb);
}

TEST_F(NdsSearch, AtMostTheAskedCountOfObjectsAReply) {
    ManyUsers(150);
    Start();
    // A buffer of room enough: 100 and 50.
    auto replies = SearchAll(".Many.Acme", kNdsScopeOneLevel, ClassFilter("User"), 0x10000);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].size(), 100u);
    EXPECT_EQ(replies[1].size(), 50u);
    EXPECT_EQ(replies[0][99].name, "CN=User 099.OU=Many.O=Acme");
    EXPECT_EQ(replies[1][0].name, "CN=User 100.OU=Many.O=Acme");
    EXPECT_EQ(replies[1][0].attributes, (std::vector<Attr>{{"Object Class", kUser}}));
    replies = SearchAll(".Many.Acme", kNdsScopeOneLevel, ClassFilter("User"), 0x10000, 30);
    EXPECT_EQ(replies.size(), 5u);
    // 1024 bytes hold some objects a reply: where one does not fit whole, it goes on in the next.
    replies = SearchAll(".Many.Acme", kNdsScopeOneLevel, ClassFilter("User"));
    EXPECT_GT(replies.size(), 15u);
    std::vector<std::string> names = NamesOf(replies);
    ASSERT_EQ(names.size(), 150u) << "each object once";
    std::map<std::string, std::vector<std::string>> classes;
    int split = 0;
    for (size_t r = 0; r < replies.size(); ++r) {
        for (const Object& o : replies[r])
            for (const Attr& a : o.attributes) classes[o.name].insert(classes[o.name].end(), a.values.begin(), a.values.end());
        if (r + 1 < replies.size() && !replies[r].empty() && replies[r].back().name == replies[r + 1][0].name) ++split;
    }
    EXPECT_GT(split, 0) << "an object split over two replies";
    for (const auto& [name, values] : classes) EXPECT_EQ(values, kUser) << name;
}

TEST_F(NdsSearch, AReplyMadeToEndInsideAnObject) {
    ManyUsers(5);
    Start();
    struct Case {
        int objects, values;
        std::vector<size_t> sizes;       // objects in each reply
        std::vector<std::string> first;  // the values of the split object in the first reply
    } cases[] = {
        {2, 1, {3, 3}, {"User"}},
        {2, 0, {3, 3}, {}},
        {0, 3, {1, 5}, {"User", "Organizational Person", "Person"}},
        {5, 0, {5, 0}, {}},  // at the end, yet more follows: an empty last reply
    };
    for (const Case& c : cases) {
        lan::nds::SplitNextReply(c.objects, c.values);
        auto replies = SearchAll(".Many.Acme", kNdsScopeOneLevel, ClassFilter("User"), 0x10000);
        std::vector<size_t> sizes;
        for (const auto& r : replies) sizes.push_back(r.size());
        EXPECT_EQ(sizes, c.sizes) << c.objects << "/" << c.values;
        EXPECT_EQ(NamesOf(replies).size(), 5u);
        if (c.sizes.size() < 2 || c.sizes[1] == 0) continue;
        const Object& split = replies[0].back();
        std::vector<std::string> first = split.attributes.empty() ? std::vector<std::string>{} : split.attributes[0].values;
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(replies[1][0].name, split.name) << "the rest under the same name";
        std::vector<std::string> merged = first;
        for (const Attr& a : replies[1][0].attributes) merged.insert(merged.end(), a.values.begin(), a.values.end());
        EXPECT_EQ(merged, kUser);
    }
}

TEST_F(NdsSearch, FiltersAreBuiltPutAndFreed) {
    Start();
    NdsFilter* f = nullptr;
    ASSERT_EQ(NWDSAllocFilter(&f), 0);
    EXPECT_EQ(lan::Counter("nds-filters"), 1);
    ASSERT_EQ(NWDSAddFilterToken(f, kNdsTokName, ::strdup("CN"), kNdsSyntaxCaseIgnore), 0);
    ASSERT_EQ(NWDSAddFilterToken(f, kNdsTokEquals, nullptr, 0), 0);
    EXPECT_EQ(NWDSAddFilterToken(f, kNdsTokValue, nullptr, 0), kNdsInvalidParameter);
    EXPECT_EQ(NWDSAddFilterToken(f, 3, nullptr, 0), kNdsBadToken);
    EXPECT_EQ(NWDSAddFilterToken(nullptr, kNdsTokEnd, nullptr, 0), kNdsInvalidHandle);
    EXPECT_EQ(lan::nds::FilterTokens(f), (std::vector<std::pair<uint16_t, std::string>>{{14, "CN"}, {7, ""}}));
    // An incomplete filter is not put and stays the caller's.
    NdsBuffer* buffer = Buffer(kNdsSearchFilter);
    EXPECT_EQ(NWDSPutFilter(ctx, buffer, f, FreeValue), kNdsBadToken);
    ASSERT_EQ(NWDSAddFilterToken(f, kNdsTokValue, ::strdup("J*"), kNdsSyntaxCaseIgnore), 0);
    ASSERT_EQ(NWDSAddFilterToken(f, kNdsTokEnd, nullptr, 0), 0);
    EXPECT_EQ(NWDSAddFilterToken(f, kNdsTokOr, nullptr, 0), kNdsBadToken) << "nothing after the end";
    NdsBuffer* names = Buffer(kNdsSearch);
    EXPECT_EQ(NWDSPutFilter(ctx, names, f, FreeValue), kNdsBadVerb);
    EXPECT_EQ(g_freed, 0);
    ASSERT_EQ(NWDSPutFilter(ctx, buffer, f, FreeValue), 0);
    EXPECT_EQ(g_freed, 2) << "its values freed with it";
    EXPECT_EQ(lan::Counter("nds-filters"), 0);
    EXPECT_TRUE(lan::nds::FilterTokens(f).empty()) << "gone";
    // A filter released without being put.
    for (const char* form : {"(", "CN=", "(CN=X", "CN=X)", "CN=X&", "X"}) {
        ASSERT_EQ(NWDSAllocFilter(&f), 0);
        for (const char* c = form; *c; ++c) {
            uint16_t token = *c == '(' ? kNdsTokLeftParen : *c == ')' ? kNdsTokRightParen : *c == '=' ? kNdsTokEquals
                             : *c == '&' ? kNdsTokAnd : c == form || c[-1] != '=' ? kNdsTokName : kNdsTokValue;
            bool text = token == kNdsTokName || token == kNdsTokValue;
            ASSERT_EQ(NWDSAddFilterToken(f, token, text ? ::strdup(c[0] == 'C' ? "CN" : "X") : nullptr, 0), 0);
            if (c[0] == 'C') ++c;
        }
        ASSERT_EQ(NWDSAddFilterToken(f, kNdsTokEnd, nullptr, 0), 0);
        EXPECT_EQ(NWDSPutFilter(ctx, buffer, f, FreeValue), kNdsBadToken) << form;
        NwDsReleaseFilter(f, FreeValue);
    }
    EXPECT_EQ(g_freed, 2 + 0 + 1 + 2 + 2 + 2 + 1);
    NwDsReleaseBuffer(buffer);
    NwDsReleaseBuffer(names);
}

TEST_F(NdsSearch, BuffersAndInjectedFailures) {
    Start();
    NdsBuffer* b = nullptr;
    EXPECT_EQ(NWDSAllocBuf(0, &b), kNdsInvalidParameter);
    ASSERT_EQ(NWDSAllocBuf(30, &b), 0);
    EXPECT_EQ(NWDSPutAttrName(ctx, b, "Object Class"), kNdsBadVerb) << "not initialised";
    EXPECT_EQ(NWDSInitBuf(ctx, 99, b), kNdsBadVerb);
    ASSERT_EQ(NWDSInitBuf(ctx, kNdsRead, b), 0);
    EXPECT_EQ(NWDSPutAttrName(ctx, b, "Group Membership"), 0);
    EXPECT_EQ(NWDSPutAttrName(ctx, b, "Group Membership"), kNdsBufferFull);
    EXPECT_EQ(NWDSInitBuf(ctx + 100, kNdsRead, b), kNdsInvalidHandle);
    lan::FailCall("NWDSAllocBuf", kNdsNotEnoughMemory);
    NdsBuffer* none = nullptr;
    EXPECT_EQ(NWDSAllocBuf(1024, &none), kNdsNotEnoughMemory);
    EXPECT_EQ(none, nullptr);
    lan::FailCall("NWDSRead", -601, 2);
    int32_t rc = 0;
    EXPECT_EQ(ReadAll("John_Doe.Sales.Acme", b).size(), 1u);
    EXPECT_TRUE(ReadAll("John_Doe.Sales.Acme", b, 0, 1, &rc).empty());
    EXPECT_EQ(rc, -601) << "the second call";
    lan::FailCall("NwDsOpenContext", kNdsContextCreation);
    EXPECT_EQ(int32_t(NwDsOpenContext()), kNdsContextCreation);
    NwDsReleaseBuffer(b);
    NwDsReleaseBuffer(b);  // released already: nothing
    EXPECT_EQ(lan::Counter("nds-buffers"), 0);
}

}  // namespace
