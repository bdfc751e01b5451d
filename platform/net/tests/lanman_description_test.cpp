// The LAN Manager domain of the LAN description: what the standard domain
// gives, a LAN of the domain alone, and one line naming the file and the fault
// for every kind of mistake.
#include <fstream>
#include <functional>

#include "platform/net/netware.h"
#include "platform/net/tests/lan_fixture.h"
#include "platform/testing/lanman.h"

namespace {

using nlohmann::json;

class LanManDescription : public LanTest {
protected:
    void SetUp() override {
        LanTest::SetUp();
        kuvtest::AddLanManDomain(lan);
    }
};

json& Domain(kuvtest::Lan& l) { return l.doc["lanman"]; }
json& Srv1(kuvtest::Lan& l) { return Domain(l)["servers"][0]; }
json& User(kuvtest::Lan& l, size_t i) { return Domain(l)["users"][i]; }

TEST_F(LanManDescription, StandardDomainReads) {
    lan::Description d;
    std::string error;
    ASSERT_TRUE(lan::LoadDescription(lan.Write(), d, error)) << error;
    const lan::LanManDomain& lm = d.lanman;
    ASSERT_TRUE(lm.present);
    EXPECT_EQ(lm.name, "OFFICE");
    ASSERT_EQ(lm.servers.size(), 2u);
    EXPECT_EQ(d.servers.size(), 3u) << "the NetWare servers beside it";
    const lan::LanManServer* srv1 = lm.FindServer("srv1");
    ASSERT_NE(srv1, nullptr);
    EXPECT_EQ(srv1->remark, "Main server");
    ASSERT_EQ(srv1->shares.size(), 7u);
    EXPECT_EQ(srv1->shares[0].directory, kuvtest::LanManShare(lan, "srv1/apps")) << "relative to the description";
    EXPECT_EQ(srv1->shares[0].remark, "Applications");
    EXPECT_EQ(srv1->FindShare("ipc$")->type, lan::kShareIpc);
    EXPECT_EQ(srv1->FindShare("LASER")->type, lan::kSharePrinter);
    EXPECT_EQ(srv1->FindShare("LASER")->directory, "");
    EXPECT_TRUE(lm.FindGroup("users")->special);
    EXPECT_FALSE(lm.FindGroup("STAFF")->special);
    EXPECT_EQ(lm.FindUser("ann")->groups, (std::vector<std::string>{"USERS", "STAFF", "SALES"}));
    std::vector<std::string> staff;
    for (const lan::LanManUser* u : lm.Members("staff")) staff.push_back(u->name);
    EXPECT_EQ(staff, (std::vector<std::string>{"JOE", "ANN"})) << "in the order of the users";
    EXPECT_EQ(lm.FindUser("BOB")->password, "");
}

TEST_F(LanManDescription, ALanOfTheDomainAlone) {
    lan.doc.erase("servers");
    Domain(lan).erase("domain");
    Domain(lan).erase("groups");
    Domain(lan).erase("users");
    lan::Description d;
    std::string error;
    ASSERT_TRUE(lan::LoadDescription(lan.Write(), d, error)) << error;
    EXPECT_TRUE(d.servers.empty());
    EXPECT_EQ(d.lanman.name, "DOMAIN") << "the default name";
    EXPECT_TRUE(d.lanman.users.empty());
    // A NetWare station on it finds no file server.
    lan::ForgetLan();
    ws::LoadProfileText(lan.Profile(kNodeA, "JOE"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(NwClientStartup(), kNwNoNetwork);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "kuv: LAN description " + lan.Path() + ": it has no file server (\"servers\"), so no NetWare server "
              "answers\n");
    // Without the domain, file servers are needed as before.
    lan.doc.erase("lanman");
    EXPECT_FALSE(lan::LoadDescription(lan.Write(), d, error));
    EXPECT_NE(error.find("\"servers\" is missing"), std::string::npos) << error;
}

TEST_F(LanManDescription, FaultsGiveOneLineNamingTheFileAndTheFault) {
    struct Case {
        const char* what;
        std::function<void(kuvtest::Lan&)> change;  // makes the mistake
        std::string says;                          // what the line holds after "lanman: "
    } cases[] = {
        {"not an object", [](kuvtest::Lan& l) { Domain(l) = json::array(); }, "an object is needed, not a list"},
        {"misspelt key", [](kuvtest::Lan& l) { Domain(l)["user"] = json::array(); }, "unknown key \"user\""},
        {"no servers", [](kuvtest::Lan& l) { Domain(l).erase("servers"); }, "\"servers\" is missing"},
        {"no server in the list", [](kuvtest::Lan& l) { Domain(l)["servers"] = json::array(); },
         "servers: a list of at least one server is needed"},
        {"domain name too long", [](kuvtest::Lan& l) { Domain(l)["domain"] = "A-DOMAIN-OF-16-C"; },
         "domain: \"A-DOMAIN-OF-16-C\" is longer than 15 characters"},
        {"server name with a backslash", [](kuvtest::Lan& l) { Srv1(l)["name"] = "\\\\SRV1"; },
         "servers[0]: name: \"\\\\SRV1\" holds a character a name may not hold ('\\')"},
        {"a server twice", [](kuvtest::Lan& l) { Domain(l)["servers"][1]["name"] = "srv1"; },
         "server srv1: the server name is given twice"},
        {"a share twice", [](kuvtest::Lan& l) { Srv1(l)["shares"][1]["name"] = "apps"; },
         "server SRV1: share apps: the share name is given twice"},
        {"share name too long", [](kuvtest::Lan& l) { Srv1(l)["shares"][1]["name"] = "THIRTEEN-CHRS"; },
         "server SRV1: shares[1]: name: \"THIRTEEN-CHRS\" is longer than 12 characters"},
        {"unknown share type", [](kuvtest::Lan& l) { Srv1(l)["shares"][1]["type"] = "tree"; },
         "share DATA: type: \"tree\" is not a share type (disk, printer or ipc)"},
        {"disk share without a directory", [](kuvtest::Lan& l) { Srv1(l)["shares"][1].erase("directory"); },
         "share DATA: a disk share needs its \"directory\""},
        {"missing share directory", [](kuvtest::Lan& l) { Srv1(l)["shares"][1]["directory"] = "lm/none"; },
         "share DATA: directory " + lan.Dir() + "/lm/none does not exist"},
        {"printer share with a directory", [](kuvtest::Lan& l) { Srv1(l)["shares"][6]["directory"] = "lm"; },
         "share LASER: only a disk share has a directory"},
        {"remark too long", [](kuvtest::Lan& l) { Srv1(l)["shares"][0]["remark"] = std::string(49, 'r'); },
         "share APPS: remark: it is longer than 48 characters"},
        {"remark with a line end", [](kuvtest::Lan& l) { Srv1(l)["remark"] = "two\nlines"; },
         "server SRV1: remark: it holds a control character"},
        {"a group twice", [](kuvtest::Lan& l) { Domain(l)["groups"][4]["name"] = "staff"; },
         "group staff: the group name is given twice"},
        {"special as a number", [](kuvtest::Lan& l) { Domain(l)["groups"][0]["special"] = 1; },
         "group ADMINS: special: true or false is needed, not a number"},
        {"a user twice", [](kuvtest::Lan& l) { User(l, 2)["name"] = "joe"; }, "user joe: the user name is given twice"},
        {"a user named as a group", [](kuvtest::Lan& l) { User(l, 2)["name"] = "STAFF"; },
         "user STAFF: \"STAFF\" is a group's name already"},
        {"user name too long", [](kuvtest::Lan& l) { User(l, 2)["name"] = std::string(21, 'U'); },
         "users[2]: name: \"" + std::string(21, 'U') + "\" is longer than 20 characters"},
        {"password in clear", [](kuvtest::Lan& l) { User(l, 1)["password"] = "SECRET"; },
         "user JOE: password: it is not a crypt(3) password hash"},
        {"unknown group", [](kuvtest::Lan& l) { User(l, 1)["groups"] = {"STAF"}; },
         "user JOE: groups: \"STAF\" is not a group of the domain"},
        {"a membership twice", [](kuvtest::Lan& l) { User(l, 1)["groups"] = {"STAFF", "staff"}; },
         "user JOE: groups: \"staff\" is given twice"},
        {"groups as a text", [](kuvtest::Lan& l) { User(l, 1)["groups"] = "STAFF"; },
         "user JOE: groups: a list is needed, not a text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lan = kuvtest::Lan(dir + "/lan");
        kuvtest::AddLanManDomain(lan);
        c.change(lan);
        lan.Write();
        lan::Description d;
        std::string error;
        EXPECT_FALSE(lan::LoadDescription(lan.Path(), d, error));
        EXPECT_EQ(error.rfind("LAN description " + lan.Path() + ": lanman: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_FALSE(d.lanman.present) << "nothing of it is used";
        EXPECT_TRUE(d.servers.empty()) << "nothing of it is used";
    }
}

}  // namespace
