// Threshold events: volumes fuller than their percentage and owners holding
// more than their megabytes, posted through the program's event writer.
#include <cstdio>
#include <cstring>

#include "agents/disk/kuvmisc/kuvmisc.h"
#include "agents/disk/trevalin/trevalin.h"
#include "platform/dos/dos.h"
#include "windataset/windataset.h"

namespace trevalin {
namespace {

EventPoster g_poster = nullptr;

std::string Loaded(UINT id, size_t size) {
    char text[256] = {};
    LoadString(State().instance, id, text, int(size < sizeof text ? size : sizeof text));
    return text;
}

int16_t Post(const char* dataset, const char* tag, int16_t level, const char* note) {
    EventPoster poster = g_poster ? g_poster : windataset::WriteVelmoEvent;
    return poster(dataset, tag, level, note, "", "");
}

// Fills a format of one %s and one %d (and a further %s) into 256 bytes.
void Note(char (&note)[256], const std::string& format, const char* first, int number, const char* second) {
    std::string f = format;
    std::string out;
    int texts = 0;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '%' && i + 1 < f.size()) {
            const char c = f[++i];
            if (c == 's') {
                const char* t = texts++ == 0 ? first : second;
                out += t ? t : "";
            } else if (c == 'd') out += std::to_string(number);
            else if (c == '%') out += '%';
            else out += std::string("%") + c;
        } else {
            out += f[i];
        }
    }
    const size_t n = out.size() < sizeof note - 1 ? out.size() : sizeof note - 1;
    std::memcpy(note, out.data(), n);
    note[n] = '\0';
}

std::string Display(const char* server, const char* volume) {
    char text[256] = {};
    char s[33] = {}, v[65] = {};
    std::memcpy(s, server, 32);
    std::memcpy(v, volume, 64);
    FormatVolumeName(text, s, v);
    return text;
}

}  // namespace

void SetEventPoster(EventPoster poster) { g_poster = poster; }

void GenerateThresholdEvents(VolumeScan& scan) {
    const int fd = OpenThresholdFile(scan.Dataset());
    if (fd < 0) return;
    DiskThresholds t{};
    // A file shorter than 12 bytes is read as far as it goes; the rest counts as zeros.
    size_t got = 0;
    while (got < sizeof t) {
        const int n = dos::Read(fd, reinterpret_cast<char*>(&t) + got, unsigned(sizeof t - got));
        if (n <= 0) break;
        got += size_t(n);
    }
    const int32_t scanTime = scan.ScanTime();
    if (t.volumeCheck) {
        const std::string format = Loaded(114, 128);
        const std::string tag = Loaded(113, 32);
        RecordCursor cursor(&scan.Volumes(), 1);
        uint8_t key[256] = {};
        std::memcpy(key, &scanTime, 4);
        for (uint8_t* r = cursor.GetGreaterOrEqual(key); r; r = cursor.GetNext()) {
            VolumeRecord v;
            std::memcpy(&v, r, sizeof v);
            if (v.info.totalBlocks == 0) continue;
            const int fill = int(double(v.info.usedBlocks) / double(v.info.totalBlocks) * 100.0);
            if (fill > t.volumeThreshold) {
                const std::string text = Display(v.server, v.info.volumeName);
                char note[256];
                Note(note, format, text.c_str(), t.volumeThreshold, "");
                Post(scan.Dataset(), tag.c_str(), t.volumeLevel, note);
            }
        }
    }
    if (t.ownerCheck) {
        const std::string format = Loaded(116, 128);
        const std::string tag = Loaded(115, 32);
        RecordCursor cursor(&scan.Owners().File(), 1);
        uint8_t key[256] = {};
        std::memcpy(key, &scanTime, 4);
        for (uint8_t* r = cursor.GetGreaterOrEqual(key); r; r = cursor.GetNext()) {
            OwnerRecord o;
            std::memcpy(&o, r, sizeof o);
            if (t.ownerThreshold < 0 || o.bytes / 1000000u <= uint32_t(t.ownerThreshold)) continue;
            RecordCursor volumes(&scan.Volumes(), 0);
            uint8_t id[256] = {};
            std::memcpy(id, &o.volumeId, 4);
            std::string text;
            if (uint8_t* v = volumes.GetEqual(id)) {
                VolumeRecord vr;
                std::memcpy(&vr, v, sizeof vr);
                text = Display(vr.server, vr.info.volumeName);
            }
            char owner[128] = {};
            std::memcpy(owner, o.owner, sizeof owner - 1);
            char note[256];
            Note(note, format, owner, t.ownerThreshold, text.c_str());
            Post(scan.Dataset(), tag.c_str(), t.ownerLevel, note);
        }
    }
    dos::Close(fd);
}

}  // namespace trevalin
