// The 3-D controls library's registration: counted per instance.
#include <gtest/gtest.h>

#include "platform/win/ctl3d.h"

namespace {

TEST(Ctl3d, RegistrationsAreCountedPerInstance) {
    const HINSTANCE a = 0x7100, b = 0x7200;
    EXPECT_FALSE(Ctl3dAutoSubclass(a)) << "not registered";
    EXPECT_FALSE(Ctl3dUnregister(a));
    EXPECT_TRUE(Ctl3dRegister(a));
    EXPECT_TRUE(Ctl3dRegister(a));
    EXPECT_TRUE(Ctl3dAutoSubclass(a));
    EXPECT_FALSE(Ctl3dAutoSubclass(b));
    EXPECT_EQ(win::Ctl3dRegistrations(a), 2);
    EXPECT_TRUE(Ctl3dUnregister(a));
    EXPECT_TRUE(Ctl3dAutoSubclass(a)) << "one registration left";
    EXPECT_TRUE(Ctl3dUnregister(a));
    EXPECT_EQ(win::Ctl3dRegistrations(a), 0);
    EXPECT_FALSE(Ctl3dUnregister(a));
}

}  // namespace
