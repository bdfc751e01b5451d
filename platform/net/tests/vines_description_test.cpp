// Reading the VINES part of the LAN description: what a good one gives, and
// one line naming the file and the fault for each kind of mistake.
#include <functional>

#include "platform/net/tests/lan_fixture.h"
#include "platform/testing/vines.h"

namespace {

using nlohmann::json;

class VinesDescription : public LanTest {
protected:
    void SetUp() override {
        LanTest::SetUp();
        kuvtest::AddStreetTalk(lan);
    }
    json& Acme() { return lan.doc["vines"]["organizations"][0]; }
    json& Sales() { return Acme()["groups"][0]; }
};

TEST_F(VinesDescription, StreetTalkNamesRead) {
    lan::Description d;
    std::string error;
    ASSERT_TRUE(lan::LoadDescription(lan.Write(), d, error)) << error;
    const lan::VinesNetwork& v = d.vines;
    EXPECT_TRUE(v.described);
    ASSERT_EQ(v.organizations.size(), 2u);
    lan::StreetTalkEntry e;
    ASSERT_TRUE(v.Find("ann@sales@acme", e)) << "names are found without regard to case";
    EXPECT_EQ(e.FullName(), "ANN@SALES@ACME");
    EXPECT_EQ(e.item->itemClass, lan::ItemClass::User);
    EXPECT_EQ(e.item->attributes.at(5), "Ann Example");
    ASSERT_TRUE(v.Find("Servers@Acme", e));
    EXPECT_EQ(e.item, nullptr);
    EXPECT_EQ(e.FullName(), "SERVERS@ACME");
    ASSERT_TRUE(v.Find("beta", e));
    EXPECT_EQ(e.FullName(), "BETA");
    EXPECT_FALSE(v.Find("ANN@ADMIN@ACME", e));
    EXPECT_FALSE(v.Find("A@B@C@D", e));
    ASSERT_NE(v.ServerOfNetwork(0x0027A1C0), nullptr);
    EXPECT_EQ(v.ServerOfNetwork(0x0027A1C0)->name, "SRV2");
    EXPECT_EQ(v.FirstServer()->name, "SRV1");
    EXPECT_EQ(v.ServerNamed("srv2")->network, 0x0027A1C0u);

    // Without a "vines" part the network is not described.
    lan.doc.erase("vines");
    ASSERT_TRUE(lan::LoadDescription(lan.Write(), d, error)) << error;
    EXPECT_FALSE(d.vines.described);
    EXPECT_TRUE(d.vines.organizations.empty());
}

TEST_F(VinesDescription, ALanOfTheVinesNetworkAlone) {
    lan.doc.erase("servers");
    lan::Description d;
    std::string error;
    ASSERT_TRUE(lan::LoadDescription(lan.Write(), d, error)) << error;
    EXPECT_TRUE(d.servers.empty());
    EXPECT_TRUE(d.vines.described);
    ASSERT_NE(d.vines.FirstServer(), nullptr);
    EXPECT_EQ(d.vines.FirstServer()->name, "SRV1");
    lan.doc["servers"] = json::array();
    ASSERT_TRUE(lan::LoadDescription(lan.Write(), d, error)) << error;
    EXPECT_TRUE(d.servers.empty());
    // Without the VINES part, file servers are needed as before.
    lan.doc.erase("servers");
    lan.doc.erase("vines");
    EXPECT_FALSE(lan::LoadDescription(lan.Write(), d, error));
    EXPECT_NE(error.find("\"servers\" is missing"), std::string::npos) << error;
}

TEST_F(VinesDescription, FaultsGiveOneLine) {
    const std::string long40(40, 'L');
    struct Case {
        const char* what;
        std::function<void()> change;
        std::string says;  // after "LAN description FILE: vines: "
    } cases[] = {
        {"not an object", [this] { lan.doc["vines"] = json::array(); }, "an object is needed, not a list"},
        {"a misspelt key", [this] { lan.doc["vines"]["organisations"] = json::array(); },
         "unknown key \"organisations\" (known: organizations)"},
        {"organizations not a list", [this] { lan.doc["vines"]["organizations"] = "ACME"; },
         "organizations: a list is needed, not a text"},
        {"an unnamed organization", [this] { Acme().erase("name"); },
         "organizations[0]: \"name\" is missing"},
        {"an organization twice", [this] { lan.doc["vines"]["organizations"][1]["name"] = "acme"; },
         "organization acme: the name is given twice"},
        {"an at sign in a name", [this] { Sales()["name"] = "SA@LES"; },
         "organization ACME: groups[0]: name: \"SA@LES\" holds a character a StreetTalk name may not hold ('@')"},
        {"a wildcard in a name", [this] { Sales()["items"][0]["name"] = "AN*"; },
         "holds a character a StreetTalk name may not hold ('*')"},
        {"a blank at the end", [this] { Sales()["items"][0]["name"] = "ANN "; },
         "\"ANN \" begins or ends with a blank"},
        {"a group twice", [this] { Acme()["groups"][1]["name"] = "Sales"; },
         "group Sales@ACME: the name is given twice"},
        {"an item twice", [this] { Sales()["items"][1]["name"] = "ann"; },
         "item ann@SALES@ACME: the name is given twice"},
        {"a whole name of 64 characters",
         [&, this] { Sales()["items"][0]["name"] = long40 + std::string(13, 'M'); },
         "the whole name is longer than 63 characters"},
        {"no class", [this] { Sales()["items"][1].erase("class"); },
         "item BOB@SALES@ACME: \"class\" is missing"},
        {"an unknown class", [this] { Sales()["items"][1]["class"] = "printer"; },
         "item BOB@SALES@ACME: class: \"printer\" is not a class (user, server, file service, service)"},
        {"a password in clear", [this] { Sales()["items"][0]["password"] = "annpw"; },
         "item ANN@SALES@ACME: password: it is not a crypt(3) password hash"},
        {"a service's password",
         [this] { Sales()["items"][3]["password"] = kuvtest::Lan::Hash("x"); },
         "item SALESDATA@SALES@ACME: only a user has a password"},
        {"a server without a network",
         [this] { Acme()["groups"][1]["items"][0].erase("network"); },
         "item SRV1@SERVERS@ACME: a server needs its \"network\" number"},
        {"a short network number",
         [this] { Acme()["groups"][1]["items"][0]["network"] = "27A1B0"; },
         "network: \"27A1B0\" is not a network number of eight hexadecimal digits"},
        {"network FFFFFFFF",
         [this] { Acme()["groups"][1]["items"][0]["network"] = "FFFFFFFF"; },
         "a network number may be neither 00000000 nor FFFFFFFF"},
        {"a network number twice",
         [this] { Acme()["groups"][1]["items"][1]["network"] = kuvtest::kSrv1Network; },
         "item SRV2@SERVERS@ACME: network: the network number is SRV1@SERVERS@ACME's already"},
        {"a server name of 16 characters",
         [this] { Acme()["groups"][1]["items"][1]["name"] = "SIXTEEN-LETTERSX"; },
         "a server's name is at most 15 characters"},
        {"one server name in two groups",
         [this] {
             Sales()["items"].push_back({{"name", "srv1"}, {"class", "server"}, {"network", "00000001"}});
         },
         "item SRV1@SERVERS@ACME: server name SRV1 is srv1@SALES@ACME's already"},
        {"a user's network", [this] { Sales()["items"][1]["network"] = "00000001"; },
         "only a server has a network number"},
        {"attribute 0", [this] { Sales()["items"][1]["attributes"] = {{"0", "x"}}; },
         "attributes: \"0\" is not an attribute number from 1 to 65535 (attribute 0 is the name's own)"},
        {"attribute data too long",
         [this] { Sales()["items"][1]["attributes"] = {{"7", std::string(8193, 'd')}}; },
         "attributes: 7: its data is longer than 8192 bytes"},
        {"attribute data not a text", [this] { Sales()["items"][1]["attributes"] = {{"7", 7}}; },
         "attributes: 7: a text is needed, not a number"},
    };
    for (const Case& c : cases) {
        kuvtest::Lan fresh(dir + "/lan");
        lan = fresh;
        kuvtest::AddStreetTalk(lan);
        c.change();
        lan::Description d;
        std::string error;
        EXPECT_FALSE(lan::LoadDescription(lan.Write(), d, error)) << c.what;
        const std::string prefix = "LAN description " + lan.Path() + ": vines: ";
        EXPECT_EQ(error.rfind(prefix, 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
        EXPECT_TRUE(d.servers.empty() && d.vines.organizations.empty()) << c.what << ": nothing of it is used";
    }
}

}  // namespace
