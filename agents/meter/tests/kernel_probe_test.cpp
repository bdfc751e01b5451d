// The resident kernel's multiplex probe, answered by the workstation profile.
#include <gtest/gtest.h>

#include "agents/meter/talvor.h"
#include "platform/dos/dos.h"
#include "platform/workstation/workstation.h"

namespace {

TEST(ResidentKernel, ProbeAnswersOnlyForItsNameWhenLoaded) {
    struct Case {
        const char* profile;
        uint16_t bx, cx;
        const char* name;
        uint16_t ax;
    } cases[] = {
        {"[resident]\nkernel=1\n", 0, 0, "QOTRIMUX", 0xFFFF},
        {"[resident]\nkernel=0\n", 0, 0, "QOTRIMUX", 0x5453},
        {"", 0, 0, "QOTRIMUX", 0x5453},
        {"[resident]\nkernel=1\n", 0, 0, "QOTRIMU", 0x5453},
        {"[resident]\nkernel=1\n", 0, 0, "qotrimux", 0x5453},
        {"[resident]\nkernel=1\n", 0, 0, nullptr, 0x5453},
        {"[resident]\nkernel=1\n", 1, 0, "QOTRIMUX", 0x5453},
        {"[resident]\nkernel=1\n", 0, 1, "QOTRIMUX", 0x5453},
    };
    for (const Case& c : cases) {
        ws::LoadProfileText(c.profile);
        dos::Regs r;
        r.ax = 0x5453;
        r.bx = c.bx;
        r.cx = c.cx;
        r.ptr = const_cast<char*>(c.name);
        dos::Int86(0x2F, r);
        EXPECT_EQ(r.ax, c.ax) << c.profile << (c.name ? c.name : "(none)") << c.bx << c.cx;
    }
    ws::LoadProfileText("[resident]\nkernel=1\n");
    EXPECT_EQ(ResidentKernelPresent(), 1);
    ws::LoadProfileText("");
    EXPECT_EQ(ResidentKernelPresent(), 0);
    ws::ResetProfile();
}

}  // namespace
