// Dataset paths in network form: the requester's mapping of a host path and the
// server's list of what it serves.
#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

#include "platform/dos/dos.h"
#include "platform/net/lan.h"
#include "platform/recmgr/netpath.h"
#include "platform/testing/lan.h"
#include "platform/testing/lanman.h"
#include "platform/testing/sandbox.h"
#include "platform/workstation/workstation.h"

namespace {

using recmgr::netpath::NetworkForm;

class NetPath : public ::testing::Test {
protected:
    recmgr::testing::Sandbox box;
    kuvtest::Lan lan{box.Dir() + "/lan"};
    std::string docs = box.Dir() + "/docs";

    void SetUp() override {
        kuvtest::AddLanManDomain(lan);
        lan.Write();
        for (const std::string& d : {docs, docs + "/SUB", lan.Volume("fs1/sys/DATA")}) ::mkdir(d.c_str(), 0755);
        box.Profile("[network]\nlan=" + lan.Path() + "\n[shares]\nPC1\\DOCS=" + docs + "\n");
        lan::ForgetLan();
    }
    void TearDown() override { lan::ForgetLan(); }

    static bool Redirect(const char* device, const char* network) {
        dos::Regs r;
        r.ax = 0x5F03;
        r.setBl(4);
        r.ptr = const_cast<char*>(device);
        r.ptr2 = const_cast<char*>(network);
        dos::Int86(0x21, r);
        return !r.carry;
    }
};

TEST_F(NetPath, APathOnANetworkDriveBecomesServerVolumeAndPath) {
    ASSERT_EQ(dos::MapNetWareDrive('G', {"FS1", "SYS:DATA", lan.Volume("fs1/sys/DATA")}), 0);
    ASSERT_TRUE(Redirect("H:", "\\\\PC1\\DOCS"));
    ASSERT_TRUE(Redirect("I:", "\\\\PC1\\DOCS\\SUB"));
    struct Case {
        std::string path;  // a DOS path, or a host path
        std::string network;
    } cases[] = {
        {"G:\\MTR___0L.B", "FS1/SYS:DATA\\MTR___0L.B"},
        {"g:\\new\\x.b", "FS1/SYS:DATA\\new\\x.b"},
        {lan.Volume("fs1/sys") + "/DATA/X.B", "FS1/SYS:DATA\\X.B"},
        {lan.Volume("fs1/vol1") + "/X.B", "FS1/VOL1:X.B"},
        {lan.Volume("fs1/sys") + "/DATA/../X.B", "FS1/SYS:X.B"},
        {"H:\\X.B", "PC1/DOCS:X.B"},
        {"I:\\X.B", "PC1/DOCS:SUB\\X.B"},
        {lan.Dir() + "/lm/srv1/apps/DIST/X.B", "SRV1/APPS:DIST\\X.B"},
        {lan.Dir() + "/lm/srv2/pub/X.B", "SRV2/PUB:X.B"},
        // A local drive, anywhere else, or a volume's root with no file in it.
        {"C:\\X.B", ""},
        {box.Files() + "/X.B", ""},
        {lan.Volume("fs1/sys"), ""},
        {lan.Volume("fs1/sys") + "/../X.B", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string host = c.path.empty() || c.path[0] == '/' ? c.path : dos::HostPath(c.path);
        EXPECT_EQ(NetworkForm(host), c.network) << c.path;
    }
}

TEST_F(NetPath, AServerServesItsLanDescriptionAndTheVolumesItsProfileAdds) {
    box.Profile("[network]\nlan=" + lan.Path() + "\n[recmgr]\nvolumes = PC1/DOCS=" + docs +
                " , BAD, FS9/X=relative, FS9/Y=" + box.Dir() + "/none,FS9:/Z=" + docs + "\n");
    lan::ForgetLan();
    std::vector<std::string> problems;
    std::vector<recmgr::netpath::Served> served = recmgr::netpath::ServedVolumes(problems);
    auto has = [&](const char* server, const char* volume) {
        for (const auto& s : served)
            if (s.server == server && s.volume == volume) return true;
        return false;
    };
    EXPECT_TRUE(has("FS1", "SYS") && has("FS1", "VOL1") && has("FS2", "SYS") && has("SRV1", "APPS") &&
                has("SRV2", "PUB") && has("PC1", "DOCS"));
    EXPECT_FALSE(has("SRV1", "LASER")) << "a printer share holds no files";
    EXPECT_EQ(problems.size(), 4u);
    EXPECT_EQ(recmgr::netpath::Resolve(served, "pc1/docs:sub\\X.B"), docs + "/SUB/X.B");
    EXPECT_EQ(recmgr::netpath::Resolve(served, "SRV1/APPS:dist/sub/Y.B"), lan.Dir() + "/lm/srv1/apps/DIST/SUB/Y.B");
    EXPECT_EQ(recmgr::netpath::Resolve(served, "PC1/DOCS:SUB\\\x01.B"), "");
    EXPECT_EQ(recmgr::netpath::Resolve(served, "PC1/DOCS:SUB\\\x7F.B"), "");
}

// Paths as long as a request carries, of components that do not exist: resolved
// without a step per component on the stack.
TEST_F(NetPath, PathsOfTwoThousandMissingComponentsResolve) {
    std::string dos, host = lan.Volume("fs1/sys") + "/DATA";
    for (int i = 0; i < 2040; ++i) {
        dos += "D\\";
        host += "/D";
    }
    EXPECT_EQ(NetworkForm(host + "/X.B"), "FS1/SYS:DATA\\" + dos + "X.B");
    EXPECT_EQ(NetworkForm(host + "/../X.B"), "") << "a dot among the missing components";
    std::vector<std::string> problems;
    const auto served = recmgr::netpath::ServedVolumes(problems);
    EXPECT_EQ(recmgr::netpath::Resolve(served, "FS1/SYS:DATA\\" + dos + "X.B"), host + "/X.B");
}

}  // namespace
