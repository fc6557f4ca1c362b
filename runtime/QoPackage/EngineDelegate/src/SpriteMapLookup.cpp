#include "SpriteMapLookup.h"

#include "KFDBSystem.h"

#include <cstddef>

bool FindSpriteMapPlist(const char* file, StringT& plist)
{
    plist.clear();
    if (!file || !*file)
        return false;
    const void* record = KFDBGetTypedRecord(FDB_SPRITE_MAP_IDX, "FDB_SPRITE_MAP", file);
    if (!record)
        return false;
    const KFDBFile* table = KFDBGetDataFile(FDB_SPRITE_MAP_IDX);
    // The record lies packed in the table's block: its text cell is handed
    // over by address, never read through a typed pointer.
    const char* text
        = table ? table->GetCellText(KFDBFieldAt(record, offsetof(FDB_SPRITE_MAP, plist))) : nullptr;
    plist = StringT(text);
    return true;
}
