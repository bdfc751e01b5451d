// The directory tree of the LAN description: what the standard tree gives,
// names and their look-up, and one line for every kind of mistake.
#include <functional>

#include "platform/net/ndstree.h"
#include "platform/net/tests/lan_fixture.h"
#include "platform/testing/ndslan.h"

namespace {

using nlohmann::json;

class Directory : public LanTest {
protected:
    void SetUp() override {
        LanTest::SetUp();
        kuvtest::AddDirectory(lan);
    }
    json& Objects() { return lan.doc["directory"]["objects"]; }
    // Reads the description; the fault's line when it cannot be used.
    std::string Fault() {
        lan::Description d;
        std::string error;
        if (lan::LoadDescription(lan.Write(), d, error)) return "";
        EXPECT_EQ(d.directory, nullptr) << "nothing of a description that fails is used";
        return error;
    }
};

TEST_F(Directory, TheStandardTreeReads) {
    lan::Description d;
    std::string error;
    ASSERT_TRUE(lan::LoadDescription(lan.Write(), d, error)) << error;
    ASSERT_NE(d.directory, nullptr);
    const lan::DirectoryTree& t = *d.directory;
    const lan::DirObject* john = t.FindName(kuvtest::kJohnDoe);
    ASSERT_NE(john, nullptr);
    EXPECT_EQ(john->baseClass, "User");
    EXPECT_EQ(t.Typed(*john), "CN=John Doe.OU=Sales.O=Acme");
    EXPECT_EQ(t.Typeless(*john), "John Doe.Sales.Acme");
    EXPECT_EQ(t.objects[size_t(john->parent)].baseClass, "Organizational Unit");
    // Names are found typed or typeless, from the root, a blank and "_" alike.
    for (const char* name : {".CN=John Doe.OU=Sales.O=Acme", "John_Doe.Sales.Acme", "JOHN DOE.sales.ACME", "CN=john_doe.Sales.O=Acme"})
        EXPECT_EQ(t.FindName(name), john) << name;
    for (const char* name : {"OU=John Doe.OU=Sales.O=Acme", "John Doe.Sales", "John Doe..Acme", "", "."})
        EXPECT_EQ(t.FindName(name), nullptr) << name;
    // Classes of containers follow their naming type.
    EXPECT_EQ(t.FindName("O=Acme")->baseClass, "Organization");
    EXPECT_EQ(t.FindName("East.Sales.Acme")->baseClass, "Organizational Unit");
    EXPECT_EQ(t.FindName("C=US")->baseClass, "Country");
    EXPECT_EQ(t.FindName("Globex.US")->parent, t.IndexOf(t.FindName("C=US")));
    EXPECT_EQ(t.FindName("O=Acme")->parent, -1);
    // Memberships are written on the users; a group's members follow the objects' order.
    const lan::DirObject* staff = t.FindName("STAFF.Sales.Acme");
    EXPECT_EQ(john->groups, (std::vector<int>{t.IndexOf(staff), t.IndexOf(t.FindName("EVERYONE.Acme"))}));
    EXPECT_EQ(staff->members, (std::vector<int>{t.IndexOf(john), t.IndexOf(t.FindName(kuvtest::kMary))}));
    EXPECT_EQ(t.FindName("STAFF.Other.Acme")->members.size(), 2u);
    EXPECT_EQ(john->messageServer, t.IndexOf(t.FindName("FS1.Acme")));
    // Each NCP Server stands for the file server of its name, with its bindery context.
    const lan::DirObject* fs1 = t.ServerObject("fs1");
    ASSERT_NE(fs1, nullptr);
    EXPECT_EQ(fs1->server, "FS1");
    EXPECT_EQ(t.Typed(t.objects[size_t(fs1->binderyContext)]), "OU=Sales.O=Acme");
    EXPECT_EQ(t.Typed(t.objects[size_t(t.ServerObject("FS2")->binderyContext)]), "OU=Other.O=Acme");
    EXPECT_EQ(t.ServerObject("FS3"), nullptr);
    // Who a directory user is at a file server.
    const lan::FileServer& f1 = *d.FindServer("FS1");
    EXPECT_EQ(t.BinderyUser(*john, f1)->id, kuvtest::kJohnDoeBindery);
    EXPECT_EQ(t.ConnectionName(*john, f1), "JOHN_DOE");
    EXPECT_EQ(t.BinderyUser(*t.FindName(kuvtest::kMary), f1), nullptr);
    EXPECT_EQ(t.ConnectionName(*t.FindName(kuvtest::kMary), f1), "Mary_Major") << "in the bindery context";
    EXPECT_EQ(t.ConnectionName(*t.FindName(kuvtest::kEve), f1), "CN=Eve.OU=East.OU=Sales.O=Acme") << "below it";
    EXPECT_EQ(t.ConnectionName(*john, *d.FindServer("FS2")), "CN=John Doe.OU=Sales.O=Acme");
    EXPECT_EQ(t.ConnectionName(*john, *d.FindServer("FS3")), "CN=John Doe.OU=Sales.O=Acme") << "no NCP Server object";
    // Below
    EXPECT_TRUE(t.Below(t.IndexOf(t.FindName(kuvtest::kEve)), t.IndexOf(t.FindName("O=Acme")), false));
    EXPECT_FALSE(t.Below(t.IndexOf(t.FindName("O=Acme")), t.IndexOf(t.FindName("O=Acme")), false));
    EXPECT_TRUE(t.Below(t.IndexOf(t.FindName("O=Acme")), -1, false));
}

TEST_F(Directory, WithoutTheKeyThereIsNoTree) {
    lan.doc.erase("directory");
    lan::Description d;
    std::string error;
    ASSERT_TRUE(lan::LoadDescription(lan.Write(), d, error)) << error;
    EXPECT_EQ(d.directory, nullptr);
}

TEST_F(Directory, EveryMistakeIsNamed) {
    struct Case {
        const char* what;
        std::function<void(json&)> change;  // on the objects
        std::string says;
    } cases[] = {
        {"no objects", [](json& o) { o = json::array(); }, "directory: objects: a list of at least one directory object is needed"},
        {"an unknown key", [](json& o) { o[1]["members"] = json::array(); }, "directory: objects[1]: unknown key \"members\""},
        {"no name", [](json& o) { o[1].erase("name"); }, "directory: objects[1]: \"name\" is missing"},
        {"a typeless name", [](json& o) { o[1]["name"] = "Sales.Acme"; },
         "objects[1]: name: \"Sales.Acme\": every component needs its type, C=, O=, OU= or CN="},
        {"an unknown type", [](json& o) { o[1]["name"] = "L=Sales.O=Acme"; }, "every component needs its type"},
        {"an empty component", [](json& o) { o[1]["name"] = "OU=Sales..O=Acme"; }, "is not a typed name such as"},
        {"a leading dot", [](json& o) { o[1]["name"] = ".OU=Sales.O=Acme"; }, "is not a typed name such as"},
        {"a long value", [](json& o) { o[1]["name"] = "OU=" + std::string(65, 'x') + ".O=Acme"; }, "is longer than 64 characters"},
        {"a bad character", [](json& o) { o[1]["name"] = "OU=Sa,les.O=Acme"; }, "holds a character a name may not hold (',')"},
        {"twice", [](json& o) { o[2]["name"] = "OU=SALES.O=Acme"; }, "object OU=SALES.O=Acme: the name is given twice"},
        {"no class for a leaf", [](json& o) { o[6].erase("class"); }, "object CN=FS1_SYS.O=Acme: \"class\" is missing"},
        {"a class its name does not fit", [](json& o) { o[1]["class"] = "Organization"; },
         "object OU=Sales.O=Acme: class: an Organization is named by O=, not OU="},
        {"a container class for a leaf", [](json& o) { o[6]["class"] = "Country"; }, "a Country is named by C=, not CN="},
        {"no container", [](json& o) { o.push_back({{"name", "CN=X.OU=Nowhere.O=Acme"}, {"class", "User"}}); },
         "object CN=X.OU=Nowhere.O=Acme: its container OU=Nowhere.O=Acme is not in the directory"},
        {"a leaf in the root", [](json& o) { o.push_back({{"name", "CN=X"}, {"class", "User"}}); },
         "object CN=X: a User cannot lie in the root of the tree"},
        {"a unit in the root", [](json& o) { o.push_back({{"name", "OU=X"}}); }, "an Organizational Unit cannot lie in the root"},
        {"an organization in a unit", [](json& o) { o.push_back({{"name", "O=X.OU=Sales.O=Acme"}}); },
         "an Organization cannot lie in an Organizational Unit"},
        {"a leaf in a leaf", [](json& o) { o.push_back({{"name", "CN=X.CN=EVERYONE.O=Acme"}, {"class", "User"}}); },
         "a User cannot lie in a Group"},
        {"a password in clear", [](json& o) { o[11]["password"] = "Secret"; }, "password: it is not a crypt(3) password hash"},
        {"a group's password", [](json& o) { o[7]["password"] = kuvtest::Lan::Hash("x"); }, "only a user has a password"},
        {"an unknown group", [](json& o) { o[11]["groups"] = {"STAFF.East.Sales.Acme"}; },
         "object CN=John Doe.OU=Sales.O=Acme: groups: \"STAFF.East.Sales.Acme\" is not a group of the directory"},
        {"a group that is a user", [](json& o) { o[11]["groups"] = {kuvtest::kMary}; }, "is not a group of the directory"},
        {"a group twice", [](json& o) { o[11]["groups"] = {"STAFF.Sales.Acme", "CN=STAFF.OU=Sales.O=Acme"}; },
         "groups: \"CN=STAFF.OU=Sales.O=Acme\" is given twice"},
        {"a message server that is none", [](json& o) { o[11]["messageServer"] = "EVERYONE.Acme"; },
         "messageServer: \"EVERYONE.Acme\" is not an NCP Server of the directory"},
        {"an NCP Server of no file server", [](json& o) { o.push_back({{"name", "CN=FS9.O=Acme"}, {"class", "NCP Server"}}); },
         "object CN=FS9.O=Acme: \"FS9\" is not a file server of the LAN"},
        {"two objects for one server", [](json& o) { o.push_back({{"name", "CN=FS1.OU=Other.O=Acme"}, {"class", "NCP Server"}}); },
         "file server FS1 has an NCP Server object already"},
        {"a bindery context that is no container", [](json& o) { o[4]["binderyContext"] = "EVERYONE.Acme"; },
         "binderyContext: \"EVERYONE.Acme\" is not an organization or organizational unit of the directory"},
        {"a user's bindery context", [](json& o) { o[11]["binderyContext"] = "O=Acme"; }, "only an NCP Server has a bindery context"},
        {"a name as a number", [](json& o) { o[1]["name"] = 5; }, "objects[1]: name: a text is needed, not a number"},
    };
    for (const Case& c : cases) {
        kuvtest::Lan fresh(lan.Dir());
        kuvtest::AddDirectory(fresh);
        lan.doc = fresh.doc;
        c.change(Objects());
        std::string fault = Fault();
        EXPECT_EQ(fault.rfind("LAN description " + lan.Path() + ": directory: ", 0), 0u) << c.what << ": " << fault;
        EXPECT_NE(fault.find(c.says), std::string::npos) << c.what << ": " << fault;
    }
    lan.doc["directory"] = json::array();
    EXPECT_NE(Fault().find("directory: an object is needed, not a list"), std::string::npos);
    lan.doc["directory"] = {{"objects", json::array({{{"name", "O=A"}}})}, {"tree", "T"}};
    EXPECT_NE(Fault().find("directory: unknown key \"tree\" (known: objects)"), std::string::npos);
}

}  // namespace
