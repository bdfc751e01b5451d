// Hardware detection over scripted BIOS answers and the profile, and the
// hardware conditions of assignment lists.
#include <string>
#include <vector>

#include "netlib/tests/net_fixture.h"

namespace {

class Hardware : public NetTest {
protected:
    int16_t Video() {
        DetectHardware();
        return int16_t((GetHardwareFlags() >> HW_VIDEO_SHIFT) & 0xF);
    }
};

TEST_F(Hardware, DisplayCombinationCodes) {
    const int16_t want[] = {0, 1, 8, 8, 9, 2, 8, 4, 11, 8, 10, 3, 10, 8, 8};
    for (int code = 0; code < 15; ++code) {
        uint8_t display = code == 14 ? 0xFF : uint8_t(code);
        dos::SetVector(0x10, {0xF000, 0x1000, [display](dos::Regs& r) {
                                  if (r.ax == 0x1A00) {
                                      r.setAl(0x1A);
                                      r.setBl(display);
                                  }
                              }});
        EXPECT_EQ(Video(), want[code]) << "display code " << int(display);
    }
}

TEST_F(Hardware, EgaAndEquipmentWordWithoutDisplayCodes) {
    struct Case {
        int ega;        // -1: no EGA BIOS, else BH
        int equipment;  // bits 4-5
        int16_t want;
    } cases[] = {{0, 3, VIDEO_EGA},  {1, 0, VIDEO_EGA_MONO}, {-1, 0, VIDEO_NONE},
                 {-1, 1, VIDEO_CGA}, {-1, 2, VIDEO_CGA},      {-1, 3, VIDEO_MONO}};
    for (const Case& c : cases) {
        dos::SetVector(0x10, {0xF000, 0x1000, [c](dos::Regs& r) {
                                  if (r.ah() == 0x12 && r.bl() == 0x10 && c.ega >= 0) {
                                      r.setBh(uint8_t(c.ega));
                                      r.setBl(3);
                                  }
                              }});
        dos::SetVector(0x11, {0xF000, 0x1100, [c](dos::Regs& r) { r.ax = uint16_t(c.equipment << 4); }});
        EXPECT_EQ(Video(), c.want) << c.ega << " " << c.equipment;
    }
}

TEST_F(Hardware, HerculesRetraceAndIdentification) {
    Profile("[hardware]\nvideo=MONO\n");
    struct Case {
        int changesAfter;  // reads before bit 7 changes; -1 never
        uint8_t id;        // bits 4-6
        int16_t want;
    } cases[] = {{3, 0x00, VIDEO_HGC},         {3, 0x10, VIDEO_HGC_PLUS}, {3, 0x50, VIDEO_HERC_OTHER},
                 {3, 0x20, VIDEO_HERC_OTHER},  {30000, 0x10, VIDEO_HGC_PLUS}, {-1, 0x00, VIDEO_MONO}};
    for (const Case& c : cases) {
        int reads = 0;
        dos::SetPortScript([&](uint16_t port) -> uint8_t {
            EXPECT_EQ(port, 0x3BA);
            ++reads;
            bool changed = c.changesAfter >= 0 && reads > c.changesAfter;
            return uint8_t((changed ? 0x80 : 0x00) | c.id | 0x01);
        });
        EXPECT_EQ(Video(), c.want) << c.changesAfter << " " << int(c.id);
        EXPECT_LE(reads, 0x7FFF + 2);
    }
}

TEST_F(Hardware, ProfileAdapters) {
    struct Case {
        const char* video;
        int16_t want;
    } cases[] = {{"NONE", VIDEO_NONE},     {"MONO", VIDEO_MONO},         {"HGC", VIDEO_HGC},
                 {"HGCPLUS", VIDEO_HGC_PLUS}, {"HGCOTHER", VIDEO_HERC_OTHER}, {"CGA", VIDEO_CGA},
                 {"EGA", VIDEO_EGA},       {"EGAMONO", VIDEO_EGA_MONO},  {"MCGA", VIDEO_MCGA},
                 {"MCGAMONO", VIDEO_MCGA_MONO}, {"vga", VIDEO_VGA},      {"VGAMONO", VIDEO_VGA_MONO}};
    for (const Case& c : cases) {
        Profile(std::string("[hardware]\nvideo=") + c.video + "\n");
        EXPECT_EQ(Video(), c.want) << c.video;
    }
}

TEST_F(Hardware, FlagWord) {
    struct Case {
        std::string profile;
        HardwareFlags want;
    } cases[] = {
        // The plain PC: 486, VGA colour, math chip, mouse, extended memory.
        {"", HW_DETECTED | (4 << HW_CPU_SHIFT) | (11 << HW_VIDEO_SHIFT) | HW_MATH | HW_MOUSE | HW_EXTENDED},
        {"cpu=80386\nvideo=CGA\nmath=0\nmouse=0\ngame=1\nems=1\n",
         HW_DETECTED | (3 << HW_CPU_SHIFT) | (8 << HW_VIDEO_SHIFT) | HW_GAME | HW_EMS | HW_EXTENDED},
        {"cpu=80286\nextended=0\n", HW_DETECTED | (2 << HW_CPU_SHIFT) | (11 << HW_VIDEO_SHIFT) | HW_MATH | HW_MOUSE},
        // Extended memory is not asked for on the 8086 class.
        {"cpu=8088\nvideo=MONO\n", HW_DETECTED | (1 << HW_VIDEO_SHIFT) | HW_MATH | HW_MOUSE},
        {"cpu=80186\n", HW_DETECTED | (11 << HW_VIDEO_SHIFT) | HW_MATH | HW_MOUSE},
    };
    for (const Case& c : cases) {
        Profile("[hardware]\n" + c.profile);
        DetectHardware();
        EXPECT_EQ(GetHardwareFlags(), c.want) << c.profile;
    }
}

TEST_F(Hardware, DriverProbesNeedEveryPart) {
    // EMS: the device opens, is a device, its vector is set and it answers status 0.
    Profile("[hardware]\nems=1\n");
    DetectHardware();
    EXPECT_TRUE(GetHardwareFlags() & HW_EMS);
    dos::SetVector(0x67, {0xC000, 0x10, [](dos::Regs& r) { r.setAh(0x80); }});
    DetectHardware();
    EXPECT_FALSE(GetHardwareFlags() & HW_EMS);
    dos::SetVector(0x67, {0, 0, [](dos::Regs& r) { r.setAh(0); }});
    DetectHardware();
    EXPECT_FALSE(GetHardwareFlags() & HW_EMS);
    // Mouse: a set vector is not enough when the reset answers 0, and a driver
    // behind a vector of 0:0 is never asked.
    dos::ResetVectors();
    dos::SetVector(0x33, {0xC000, 0x10, [](dos::Regs& r) { r.ax = 0; }});
    DetectHardware();
    EXPECT_FALSE(GetHardwareFlags() & HW_MOUSE);
    dos::SetVector(0x33, {0, 0, [](dos::Regs& r) { r.ax = 0xFFFF; }});
    DetectHardware();
    EXPECT_FALSE(GetHardwareFlags() & HW_MOUSE);
    // Extended memory: carry set, or a size of 0, is none.
    dos::SetVector(0x15, {0xF000, 0x10, [](dos::Regs& r) { r.ax = 1024; r.carry = true; }});
    DetectHardware();
    EXPECT_FALSE(GetHardwareFlags() & HW_EXTENDED);
    dos::SetVector(0x15, {0xF000, 0x10, [](dos::Regs& r) { r.ax = 0; r.carry = false; }});
    DetectHardware();
    EXPECT_FALSE(GetHardwareFlags() & HW_EXTENDED);
}

TEST_F(Hardware, FreeConventionalMemory) {
    struct Case {
        int memoryKB;
        uint16_t psp;
        uint16_t want;
    } cases[] = {{640, 0x0A00, 600}, {640, 0x1000, 576}, {512, 0x2000, 384}, {640, 0x0123, 635}, {640, 0, 640}};
    for (const Case& c : cases) {
        Profile("[hardware]\nmemory=" + std::to_string(c.memoryKB) + "\n");
        dos::CustomArena(c.psp, 0x0100);
        EXPECT_EQ(DetectHardware(), c.want) << c.memoryKB << " " << c.psp;
        EXPECT_EQ(GetFreeMemoryKB(), c.want);
    }
}

TEST_F(Hardware, InfoBeforeAndAfterDetection) {
    int16_t v[8];
    for (auto& x : v) x = -1;
    EXPECT_EQ(GetHardwareInfo(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]), 0);
    for (auto x : v) EXPECT_EQ(x, -1);
    Profile("[hardware]\ncpu=80386\nvideo=EGA\ngame=1\nmouse=0\nems=1\n");
    dos::CustomArena(0x1000, 0x0100);
    ASSERT_EQ(NetInit(), 1);  // detection runs at every NetInit
    EXPECT_EQ(GetHardwareInfo(&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]), 1);
    EXPECT_EQ(std::vector<int16_t>(v, v + 8), (std::vector<int16_t>{1, 1, 0, 1, 1, VIDEO_EGA, 3, 576}));
}

TEST_F(Hardware, Keywords) {
    for (const char* k : {"8088", "80286", "80386", "80486", "egamono", "MCGAMONO", "VGAMONO", "HGC", "HgcPlus",
                          "CGA", "EGA", "MCGA", "VGA", "MATH", "GAME", "mouse", "8086", "80186"})
        EXPECT_EQ(NetIsHardwareKeyword(k), 1) << k;
    for (const char* k : {"EMS", "EXTENDED", "MONO", "HERC", "VGA ", "", "512"})
        EXPECT_EQ(IsHardwareKeyword(k), 0) << k;
    std::vector<std::string> seen;
    EXPECT_EQ(NetEnumHardwareKeywords(
                  [](const char* k, const char* cls, int16_t id, void* ud) -> int16_t {
                      static_cast<std::vector<std::string>*>(ud)->push_back(std::string(k) + "/" + cls + "/" +
                                                                            std::to_string(id));
                      return 0;  // the answer is not looked at
                  },
                  &seen),
              1);
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "8088/CPU/1", "80286/CPU/1", "80386/CPU/1", "80486/CPU/1", "EGAMONO/VIDEO/2",
                        "MCGAMONO/VIDEO/2", "VGAMONO/VIDEO/2", "HGC/VIDEO/2", "HGCPLUS/VIDEO/2", "CGA/VIDEO/2",
                        "EGA/VIDEO/2", "MCGA/VIDEO/2", "VGA/VIDEO/2", "MATH/OTHER/3", "GAME/OTHER/3",
                        "MOUSE/OTHER/3"}));
}

TEST_F(Hardware, ListConditions) {
    // Stations: name, profile; all with 600 KB free.
    struct Station {
        const char* name;
        const char* profile;
    } stations[] = {
        {"vga486", "cpu=80486\nvideo=VGA\nmath=1\nmouse=1\n"},
        {"ega386", "cpu=80386\nvideo=EGA\nmath=0\nmouse=0\n"},
        {"cga286", "cpu=80286\nvideo=CGA\nmath=1\nems=1\n"},
        {"herc8088", "cpu=8088\nvideo=HGCOTHER\nmath=0\n"},
        {"hgc8086", "cpu=8086\nvideo=HGC\n"},
        {"mcga386", "cpu=80386\nvideo=MCGA\n"},
    };
    struct Case {
        const char* list;
        const char* monitor;
        const char* holdsOn;  // the stations on which the list holds
    } cases[] = {
        {"", nullptr, "vga486 ega386 cga286 herc8088 hgc8086 mcga386"},
        {",,,", nullptr, "vga486 ega386 cga286 herc8088 hgc8086 mcga386"},
        {"VGA,EGA", nullptr, "vga486 ega386"},
        {"!VGA", nullptr, "ega386 cga286 herc8088 hgc8086 mcga386"},
        {"MATH,512", nullptr, "vga486 cga286 hgc8086 mcga386"},
        {"601", nullptr, ""},
        {"600", nullptr, "vga486 ega386 cga286 herc8088 hgc8086 mcga386"},
        {"2000", nullptr, ""},
        {"!2000", nullptr, "vga486 ega386 cga286 herc8088 hgc8086 mcga386"},
        {"VGAA", nullptr, ""},
        {"!VGAA", nullptr, "vga486 ega386 cga286 herc8088 hgc8086 mcga386"},
        {"386", nullptr, "vga486 ega386 cga286 herc8088 hgc8086 mcga386"},  // memory, not a processor
        {"MCGA", nullptr, ""},
        {"!MCGA", nullptr, "vga486 ega386 cga286 herc8088 hgc8086 mcga386"},
        {"HGC,HGCPLUS,HERC,MONO", nullptr, "hgc8086"},
        {"HERC", nullptr, "hgc8086"},
        {"80386,80486", nullptr, "vga486 ega386 mcga386"},
        {"!80486", nullptr, "ega386 cga286 herc8088 hgc8086 mcga386"},
        {"8088", nullptr, "herc8088 hgc8086"},
        {"8086", nullptr, "herc8088 hgc8086"},
        {"80186", nullptr, ""},
        {"80486,MOUSE", nullptr, "vga486"},
        {"80286,VGA", nullptr, ""},
        {"80286,CGA,EMS", nullptr, "cga286"},
        {"EXTENDED", nullptr, "vga486 ega386 cga286 mcga386"},  // never on the 8086 class
        {" vga , math ", nullptr, "vga486"},
        // The blank stays after the '!': a name no station has, negated.
        {"! VGA", nullptr, "vga486 ega386 cga286 herc8088 hgc8086 mcga386"},
        {"SVGA", "svga", "vga486 ega386 cga286 herc8088 hgc8086 mcga386"},
        {"VGA", " VGA,XGA ", "vga486 ega386 cga286 herc8088 hgc8086 mcga386"},
        {"!SVGA", "SVGA", ""},
        {"XGA", "SVGA", ""},
        {"CGA,SVGA", "SVGA", "vga486 ega386 cga286 herc8088 hgc8086 mcga386"},
    };
    for (const Station& s : stations) {
        Profile(std::string("[hardware]\n") + s.profile);
        dos::CustomArena(0x0A00, 0x0100);
        DetectHardware();
        ASSERT_EQ(GetFreeMemoryKB(), 600);
        for (const Case& c : cases) {
            if (c.monitor) ::setenv("V_MONITOR", c.monitor, 1);
            else ::unsetenv("V_MONITOR");
            bool want = (" " + std::string(c.holdsOn) + " ").find(" " + std::string(s.name) + " ") != std::string::npos;
            EXPECT_EQ(NetInHardwareList(c.list), want ? 1 : 0) << "'" << c.list << "' on " << s.name;
        }
    }
}

TEST_F(Hardware, ListsAreCutAt255Characters) {
    DetectHardware();
    std::string list;
    while (list.size() < 250) list += "MATH,";
    EXPECT_EQ(MatchHardwareList((list + "2000").c_str()), 0) << list.size();
    while (list.size() < 256) list += "M";
    EXPECT_EQ(MatchHardwareList((list + ",2000").c_str()), 0);  // the cut leaves a misspelt name
    std::string many(255, ',');
    EXPECT_EQ(MatchHardwareList((many + "2000").c_str()), 1);  // the condition lies beyond the cut
}

TEST_F(Hardware, ListsBeforeDetectionSeeNoHardware) {
    EXPECT_EQ(NetInHardwareList("MATH"), 0);
    EXPECT_EQ(NetInHardwareList("!VGA"), 1);
    EXPECT_EQ(NetInHardwareList("1"), 0);
}

}  // namespace
