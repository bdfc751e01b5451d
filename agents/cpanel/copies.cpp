// Working copies of the item records, edited by the properties and Add Modules
// dialogs and carried into the table only at OK.
#include <string>

#include "agents/cpanel/cpanel.h"

namespace cpanel {

HGLOBAL CopyHandles[kMaxItems] = {};

namespace {
uint32_t Count() { return ItemCount < uint32_t(kMaxItems) ? ItemCount : uint32_t(kMaxItems); }

template <size_t N>
bool TakeText(char (&to)[N], const char (&from)[N]) {
    if (SameText(to, from)) return false;
    SetField(to, from);
    return true;
}
}  // namespace

ItemRecord* LockCopy(HGLOBAL copy) { return copy ? static_cast<ItemRecord*>(GlobalLock(copy)) : nullptr; }
void UnlockCopy(HGLOBAL copy) {
    if (copy) GlobalUnlock(copy);
}

void ClearWorkingCopies() {
    for (HGLOBAL& h : CopyHandles) h = 0;
}

int MakeWorkingCopies() {
    int next = 0;
    for (uint32_t i = 0; i < Count(); ++i) {
        const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(ItemRecord));
        if (!h) return 0;
        if (ItemRecord* r = LockCopy(h)) {
            *r = ItemTable[i];
            UnlockCopy(h);
        }
        CopyHandles[next++] = h;
    }
    return 1;
}

void FreeWorkingCopies() {
    for (uint32_t i = 0; i < Count(); ++i)
        if (CopyHandles[i]) {
            GlobalFree(CopyHandles[i]);
            CopyHandles[i] = 0;
        }
}

HGLOBAL FindWorkingCopy(int item) {
    if (item < 0 || item >= int(Count())) return 0;
    for (uint32_t i = 0; i < Count(); ++i) {
        const HGLOBAL h = CopyHandles[i];
        if (!h) continue;
        ItemRecord* r = LockCopy(h);
        const bool same = r && SameText(r->OriginalName, ItemTable[item].OriginalName);
        UnlockCopy(h);
        if (same) return h;
    }
    return 0;
}

void CommitChangedCopies() {
    for (uint32_t i = 0; i < Count(); ++i) {
        ItemRecord* r = LockCopy(CopyHandles[i]);
        const bool changed = r && r->Changed;
        UnlockCopy(CopyHandles[i]);
        if (changed) CommitWorkingCopy(CopyHandles[i], int(i));
    }
}

void CommitWorkingCopy(HGLOBAL copy, int item) {
    ItemRecord* c = LockCopy(copy);
    if (!c || item < 0 || item >= kMaxItems) {
        UnlockCopy(copy);
        return;
    }
    ItemRecord& r = ItemTable[item];
    r.Icon = c->Icon;
    r.IconNumber = c->IconNumber;
    r.Shown = c->Shown;
    r.Current = c->Current;
    // A change of letter case alone is not taken over.
    TakeText(r.ItemName, c->ItemName);
    TakeText(r.ItemInfo, c->ItemInfo);
    TakeText(r.IconPath, c->IconPath);
    TakeText(r.IconFileName, c->IconFileName);
    TakeText(r.IconFolder, c->IconFolder);
    TakeText(r.IconName, c->IconName);
    // Hashes differ in their letters' case; the copy's is taken whenever it differs at all.
    if (std::string(r.Password) != c->Password) SetField(r.Password, c->Password);
    TakeText(r.AssignToUser, c->AssignToUser);
    TakeText(r.AssignToGroup, c->AssignToGroup);
    TakeText(r.AssignToStation, c->AssignToStation);
    TakeText(r.AssignToHardware, c->AssignToHardware);
    TakeText(r.AssignToNetwork, c->AssignToNetwork);
    TakeText(r.AssignToContext, c->AssignToContext);
    TakeText(r.AssignToFile, c->AssignToFile);
    TakeText(r.AssignToDir, c->AssignToDir);
    r.MarkedForAdd = 0;
    r.InLayout = 1;
    r.Changed = 0;
    r.Saved = 0;
    UnlockCopy(copy);
}

namespace {
void ResetRecord(ItemRecord& r, const ItemRecord& item, bool keepCurrent) {
    r.InLayout = r.MarkedForAdd = r.Saved = r.SeenInLoad = r.Shown = r.Changed = 0;
    if (!keepCurrent) r.Current = 0;
    SetField(r.ItemName, item.OriginalName);
    SetField(r.ItemInfo, item.AppletInfo);
    r.Icon = item.AppletIcon;
    SetField(r.AppletPath, item.LoadPath);
    SetField(r.IconPath, item.LoadPath);
    SetField(r.AppletFileName, item.LoadFileName);
    SetField(r.IconFileName, item.LoadFileName);
    r.IconNumber = item.AppletIconNumber;
    for (char* text : {r.IconFolder, r.IconName, r.Password, r.AssignToUser, r.AssignToGroup, r.AssignToStation,
                       r.AssignToHardware, r.AssignToNetwork, r.AssignToContext, r.AssignToFile, r.AssignToDir})
        text[0] = '\0';
}
}  // namespace

void ResetCopyToApplet(HGLOBAL copy, int item) {
    ItemRecord* c = LockCopy(copy);
    if (c && item >= 0 && item < kMaxItems) ResetRecord(*c, ItemTable[item], false);
    UnlockCopy(copy);
}

void ResetItemToApplet(int item) {
    if (item < 0 || item >= kMaxItems) return;
    const ItemRecord original = ItemTable[item];
    ResetRecord(ItemTable[item], original, true);
}

}  // namespace cpanel
