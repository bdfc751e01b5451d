// The administration tool against the real server, and the catalogue it carries.
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

#include "dataset/dataset.h"
#include "platform/recmgr/filespec.h"
#include "platform/recmgr/status.h"
#include "platform/testing/sandbox.h"
#include "tools/kuvdb/catalogue.h"

using namespace kuvdb;
using namespace recmgr;
using recmgr::testing::RunResult;
using recmgr::testing::Sandbox;

namespace {

TEST(Catalogue, EveryEntryIsARecordOfTheDatasetWithAValidSpecification) {
    ASSERT_FALSE(Catalogue().empty());
    for (const FileDef& def : Catalogue()) {
        SCOPED_TRACE(def.record);
        const FileNumberEntry* known = FindFileNumber(def.number);
        ASSERT_NE(known, nullptr) << def.number;
        EXPECT_STREQ(known->record, def.record);
        EXPECT_EQ(known->length, def.length);
        std::string error;
        EXPECT_TRUE(CheckFields(def, error)) << error;
        FileSpec spec;
        std::vector<uint8_t> bytes = CreateSpecOf(def.length, def.pageSize, def.fileFlags, def.keys);
        EXPECT_EQ(ParseFileSpec(bytes.data(), bytes.size(), spec), kOk);
        EXPECT_EQ(spec.keys.size(), def.keys.size());
    }
}

// The field lists come from the record structures; in record order they leave no
// byte out, so that a dump shows the whole record and an insert can set all of it.
TEST(Catalogue, FieldsCoverEveryByteOfTheRecordInOrder) {
    for (const FileDef& def : Catalogue()) {
        SCOPED_TRACE(def.record);
        size_t next = 0;
        for (const FieldDef& f : def.fields) {
            EXPECT_EQ(f.offset, next) << f.name;
            next = size_t(f.offset) + f.length;
        }
        EXPECT_EQ(next, def.length);
    }
}

TEST(Catalogue, FieldChecks) {
    FileDef def;
    def.number = 1;
    def.record = "T";
    def.length = 8;
    struct Case { std::vector<FieldDef> fields; bool ok; } cases[] = {
        {{{"a", 0, 4, FieldType::kInt}, {"b", 4, 4, FieldType::kText}}, true},
        {{{"a", 0, 4, FieldType::kInt}, {"b", 3, 4, FieldType::kText}}, false},  // overlap
        {{{"a", 6, 4, FieldType::kText}}, false},                                 // past the end
        {{{"a", 0, 3, FieldType::kInt}}, false},                                  // no integer width
        {{{"a", 0, 8, FieldType::kInt, 2}}, true},                                // two 4-byte numbers
        {{{"a", 0, 6, FieldType::kInt, 4}}, false},                               // 6 / 4 elements
        {{{"", 0, 1, FieldType::kHex}}, false},
    };
    for (auto& c : cases) {
        def.fields = c.fields;
        std::string error;
        EXPECT_EQ(CheckFields(def, error), c.ok) << error;
    }
}

TEST(Catalogue, KeyTexts) {
    struct Case { const char* text; bool ok; std::vector<SegmentDef> want; } cases[] = {
        {"1:4", true, {{1, 4, kExtendedType, kTypeString}}},
        {"1:4:autoinc", true, {{1, 4, kExtendedType, kTypeAutoIncrement}}},
        {"5:128:zstring:dm", true, {{5, 128, kExtendedType | kDuplicates | kModifiable, kTypeZString}}},
        {"1:2:unsigned+3:4:integer:r", true,
         {{1, 2, kExtendedType, kTypeUnsigned}, {3, 4, kExtendedType | kDescending, kTypeInteger}}},
        {"1:2:14", true, {{1, 2, kExtendedType, 14}}},
        {"1", false, {}}, {"x:4", false, {}}, {"1:4:float", false, {}}, {"1:4:string:q", false, {}},
        {"1:4+", false, {}}, {"1:4:string:d:extra", false, {}}, {"-1:4", false, {}},
    };
    for (auto& c : cases) {
        KeyDef key;
        std::string error;
        ASSERT_EQ(ParseKeyText(c.text, key, error), c.ok) << c.text << ": " << error;
        if (!c.ok) continue;
        ASSERT_EQ(key.size(), c.want.size()) << c.text;
        for (size_t i = 0; i < key.size(); ++i) {
            EXPECT_EQ(key[i].position, c.want[i].position);
            EXPECT_EQ(key[i].length, c.want[i].length);
            EXPECT_EQ(key[i].flags, c.want[i].flags) << c.text;
            EXPECT_EQ(key[i].type, c.want[i].type);
        }
    }
}

class Kuvdb : public ::testing::Test {
protected:
    Sandbox box;
    std::string dataset;
    void SetUp() override {
        ASSERT_EQ(box.StartServer(), 0);
        dataset = box.Files() + "/DS.DSD";
    }
    RunResult Kv(std::vector<std::string> args, const std::string& input = "") {
        args.insert(args.begin(), "kuvdb");
        return box.Run(args, input);
    }
};

TEST_F(Kuvdb, CreatesEveryFileOfTheCatalogue) {
    auto r = Kv({"create", dataset});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    for (const FileDef& def : Catalogue()) {
        char name[64];
        ASSERT_EQ(MakeDatasetFileName(dataset.c_str(), name, "B", def.number), 1);
        EXPECT_EQ(::access(name, F_OK), 0) << name;
        auto d = Kv({"dump", dataset, std::to_string(def.number)});
        EXPECT_EQ(d.exitCode, 0) << d.err;
        EXPECT_EQ(d.out, "");
    }
}

TEST_F(Kuvdb, JsonRecordsRoundTrip) {
    ASSERT_EQ(Kv({"create", dataset, "42"}).exitCode, 0);
    const std::string in =
        "{\"name\":\"caf\u00e9\",\"scriptFile\":\"F:\\\\S\\\\RUN.BAT\",\"active\":1,\"windowStart\":-5,"
        "\"stations\":[4,5],\"prerequisites\":[],\"reserved196\":\"ab01\"}\n"
        "\n"
        "{\"name\":\"second\",\"jobId\":0}\n";
    auto r = Kv({"insert", dataset, "42"}, in);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto d = Kv({"dump", dataset, "42"});
    ASSERT_EQ(d.exitCode, 0) << d.err;
    std::string first = d.out.substr(0, d.out.find('\n'));
    EXPECT_NE(first.find("\"jobId\":1,"), std::string::npos) << first;  // autoincrement
    EXPECT_NE(first.find("\"name\":\"caf\u00e9\""), std::string::npos) << first;
    EXPECT_NE(first.find("\"scriptFile\":\"F:\\\\S\\\\RUN.BAT\""), std::string::npos) << first;
    EXPECT_NE(first.find("\"windowStart\":-5,"), std::string::npos);
    EXPECT_NE(first.find("\"stations\":[4,5,0,"), std::string::npos);
    EXPECT_NE(first.find("\"reserved196\":\"ab01\""), std::string::npos);
    EXPECT_NE(d.out.find("\"jobId\":2,\"name\":\"second\""), std::string::npos);
    // The text is one byte a character in the record.
    auto h = Kv({"dump", dataset, "42", "--hex"});
    EXPECT_EQ(h.out.substr(8, 10), "636166e900");
    // What a dump gives, an insert takes back: into a second dataset, the same records.
    std::string other = box.Files() + "/DS2.DSD";
    ASSERT_EQ(Kv({"create", other, "42"}).exitCode, 0);
    ASSERT_EQ(Kv({"insert", other, "42"}, d.out).exitCode, 0);
    EXPECT_EQ(Kv({"dump", other, "42"}).out, d.out);
}

TEST_F(Kuvdb, HexRecordsInPhysicalOrder) {
    ASSERT_EQ(Kv({"create", dataset, "7", "--record", "4", "--key", "1:2:unsigned:r"}).exitCode, 0);
    auto r = Kv({"insert", dataset, "7", "--hex"}, "0100aaaa\n0300bbbb\r\n0200CCCC\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Kv({"dump", dataset, "7", "--hex"}).out, "0100aaaa\n0300bbbb\n0200cccc\n");
    // The same specification given as bytes.
    auto spec = CreateSpecOf(4, 4096, 0, {{{1, 2, kExtendedType | kDescending, kTypeUnsigned}}});
    ASSERT_EQ(Kv({"create", dataset, "8", "--spec", ToHex(spec.data(), spec.size())}).exitCode, 0);
    ASSERT_EQ(Kv({"insert", dataset, "8", "--hex"}, "0100aaaa\n").exitCode, 0);
    EXPECT_EQ(Kv({"insert", dataset, "8", "--hex"}, "0100ffff\n").exitCode, 1);  // duplicate key
}

TEST_F(Kuvdb, BadInputIsRefusedWithAMessage) {
    ASSERT_EQ(Kv({"create", dataset, "43"}).exitCode, 0);
    struct Case {
        std::vector<std::string> args;
        std::string input;
        int exitCode;
        const char* message;
    } cases[] = {
        {{}, "", 2, "usage"},
        {{"frobnicate"}, "", 2, "unknown command"},
        {{"create"}, "", 2, "usage"},
        {{"create", dataset, "1296"}, "", 2, "not a file number"},
        {{"create", dataset, "x1"}, "", 2, "not a file number"},
        {{"create", dataset, "-1"}, "", 2, "not a file number"},
        {{"create", dataset, "5"}, "", 2, "not in the catalogue"},
        {{"create", box.Files() + "/TOOLONGX.DSD", "43"}, "", 2, "base name"},
        {{"create", dataset, "5", "--record"}, "", 2, "needs a value"},
        {{"create", dataset, "5", "--key", "1:4"}, "", 2, "needs --record"},
        {{"create", dataset, "5", "--record", "8", "--key", "1:4:float"}, "", 2, "unknown key type"},
        {{"create", dataset, "5", "--record", "8", "--frob", "1"}, "", 2, "unknown option"},
        {{"create", dataset, "5", "6", "--record", "8"}, "", 2, "exactly one"},
        {{"create", dataset, "5", "--spec", "abc"}, "", 2, "hex"},
        {{"create", dataset, "5", "--record", "8", "--page", "1000"}, "", 1, "invalid page size"},
        {{"create", dataset, "5", "--record", "8", "--key", "7:4"}, "", 1, "invalid key position"},
        {{"dump", dataset}, "", 2, "usage"},
        {{"dump", dataset, "5", "--hex"}, "", 1, "file not found"},
        {{"dump", dataset, "5"}, "", 2, "--hex"},
        {{"insert", dataset, "43"}, "{\"jobId\":1}\n{\"jobId\":\"x\"}\n", 2, "line 2"},
        {{"insert", dataset, "43"}, "[1,2]\n", 2, "not a JSON object"},
        {{"insert", dataset, "43"}, "{\"nope\":1}\n", 2, "unknown field"},
        {{"insert", dataset, "43"}, "{\"jobId\":4294967296}\n", 2, "out of range"},
        {{"insert", dataset, "43", "--hex"}, "0102\n", 2, "24 hex digits"},
        {{"insert", dataset, "43", "--hex"}, "01020304050607080900010g\n", 2, "24 hex digits"},
        {{"insert", dataset, "43"}, "{\"jobId\":1,\"stationId\":2}\n{\"jobId\":1,\"stationId\":2}\n", 1,
         "line 2: insert"},
        {{"stop", "now"}, "", 2, "no arguments"},
    };
    for (auto& c : cases) {
        std::string what = c.args.empty() ? "(none)" : c.args[0];
        for (size_t i = 1; i < c.args.size(); ++i) what += " " + c.args[i];
        auto r = Kv(c.args, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode) << what << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << what << ": " << r.err;
    }
    // A bad line anywhere means no line went in, also a line the record manager refused.
    EXPECT_EQ(Kv({"dump", dataset, "43"}).out, "");
}

TEST_F(Kuvdb, CreateRefusesAFileThatExistsUnlessReplaced) {
    auto exists = [&](int16_t number) {
        char name[64];
        EXPECT_EQ(MakeDatasetFileName(dataset.c_str(), name, "B", number), 1);
        return ::access(name, F_OK) == 0;
    };
    const std::string kept = "{\"jobId\":1,\"stationId\":2,\"time\":3}\n";
    ASSERT_EQ(Kv({"create", dataset, "43"}).exitCode, 0);
    ASSERT_EQ(Kv({"insert", dataset, "43"}, kept).exitCode, 0);
    ASSERT_EQ(Kv({"create", dataset, "7", "--record", "4", "--key", "1:2"}).exitCode, 0);
    // Each form of create, and a list or the whole catalogue with one file that exists:
    // refused before any file is made, and the file keeps its records.
    const std::vector<std::string> refused[] = {
        {"create", dataset, "43"},
        {"create", dataset, "7", "--record", "8", "--key", "1:2"},
        {"create", dataset, "7", "--spec", ToHex(CreateSpecOf(4, 4096, 0, {}).data(), 16)},
        {"create", dataset, "12", "43", "13"},
        {"create", dataset},
    };
    for (const auto& args : refused) {
        auto r = Kv(args);
        EXPECT_EQ(r.exitCode, 1) << args.size() << ": " << r.err;
        EXPECT_NE(r.err.find("already exists (--replace"), std::string::npos) << r.err;
        EXPECT_EQ(Kv({"dump", dataset, "43"}).out, kept);
        EXPECT_NE(Kv({"insert", dataset, "7", "--hex"}, "0102030405060708\n").err.find("needs 8 hex digits"),
                  std::string::npos);  // still records of 4 bytes
        for (const FileDef& def : Catalogue()) {
            if (def.number != 43) {
                EXPECT_FALSE(exists(def.number)) << def.number;
            }
        }
    }
    // --replace makes them anew, empty, wherever it stands.
    auto r = Kv({"create", dataset, "43", "--replace"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Kv({"dump", dataset, "43"}).out, "");
    r = Kv({"create", "--replace", dataset, "7", "--record", "8", "--key", "1:2"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Kv({"insert", dataset, "7", "--hex"}, "0102030405060708\n").exitCode, 0);
    ASSERT_EQ(Kv({"insert", dataset, "43"}, kept).exitCode, 0);
    r = Kv({"create", dataset, "--replace"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Kv({"dump", dataset, "43"}).out, "");
    for (const FileDef& def : Catalogue()) EXPECT_TRUE(exists(def.number)) << def.number;
    // --replace as the value of an option is that value.
    r = Kv({"create", dataset, "7", "--key", "--replace", "--record", "8"});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--replace"), std::string::npos) << r.err;
}

TEST_F(Kuvdb, InsertRefusedByTheRecordManagerInsertsNothing) {
    ASSERT_EQ(Kv({"create", dataset, "43"}).exitCode, 0);
    ASSERT_EQ(Kv({"create", dataset, "7", "--record", "4", "--key", "1:2:unsigned"}).exitCode, 0);
    const std::string before = "{\"jobId\":9,\"stationId\":9,\"time\":0}\n";
    ASSERT_EQ(Kv({"insert", dataset, "43"}, before).exitCode, 0);
    ASSERT_EQ(Kv({"insert", dataset, "7", "--hex"}, "0900aaaa\n").exitCode, 0);
    struct Case {
        std::vector<std::string> args;
        std::string input;
        const char* message;
    } cases[] = {
        {{"insert", dataset, "43"},
         "{\"jobId\":1,\"stationId\":2}\n{\"jobId\":3,\"stationId\":4}\n\n{\"jobId\":9,\"stationId\":9}\n",
         "line 4: insert into"},
        {{"insert", dataset, "43"}, "{\"jobId\":9,\"stationId\":9}\n", "line 1: insert into"},
        {{"insert", dataset, "7", "--hex"}, "0100aaaa\n0200bbbb\n0300cccc\n0100dddd\n", "line 4: insert into"},
    };
    for (auto& c : cases) {
        auto r = Kv(c.args, c.input);
        EXPECT_EQ(r.exitCode, 1) << c.input;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("status 5 (duplicate key); nothing was inserted"), std::string::npos) << r.err;
    }
    EXPECT_EQ(Kv({"dump", dataset, "43"}).out, before);
    EXPECT_EQ(Kv({"dump", dataset, "7", "--hex"}).out, "0900aaaa\n");
    // The lines taken back go in afterwards.
    ASSERT_EQ(Kv({"insert", dataset, "43"}, "{\"jobId\":1,\"stationId\":2}\n{\"jobId\":3,\"stationId\":4}\n").exitCode,
              0);
    EXPECT_EQ(Kv({"dump", dataset, "43"}).out,
              before + "{\"jobId\":1,\"stationId\":2,\"time\":0}\n{\"jobId\":3,\"stationId\":4,\"time\":0}\n");
}

TEST_F(Kuvdb, StopAndNoServer) {
    auto r = Kv({"stop"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    r = Kv({"create", dataset, "43"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("does not answer"), std::string::npos) << r.err;
    r = Kv({"stop"});
    EXPECT_EQ(r.exitCode, 1);
}

}  // namespace
