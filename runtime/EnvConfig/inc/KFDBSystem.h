#pragma once
// The configuration database: binary table files whose columns the
// configuration scripts declare, opened at boot and queried by scripts and
// native code. Main thread only.

#include "QoCheck.h"
#include "StringT.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

struct lua_State;

// Column types; the same numbers are script constants.
enum KFDB_FIELD_TYPE : int32_t {
    T_CHAR = 0,
    T_UCHAR = 1,
    T_SHORT = 2,
    T_USHORT = 3,
    T_INT = 4,
    T_UINT = 5,
    T_FLOAT = 6,
    T_DOUBLE = 7,
    T_INT64 = 8,
    T_UINT64 = 9,
    T_LPCSTR = 10, // in a record: offset of the text in the string block
};

// One column of a schema.
struct KFDB_FIELD {
    KFDB_FIELD_TYPE eType = T_CHAR;
    StringT strName;
    StringT strDesc;
    int32_t nLower = 0;
    int32_t nUpper = 0;
};

// Reader codes of a table file.
enum {
    KFDB_OK = 0,
    KFDB_ERR_INTERNAL = 1, // "Internal error!"
    KFDB_ERR_FILE_INFO = 2, // "Can't not find file info!"
    KFDB_ERR_FIELD_INFO = 3, // "Can't not find field info!"
    KFDB_ERR_MEMORY = 4, // "Memery error!"
    KFDB_ERR_NO_FILE = 5, // "Can't not find file!"
    KFDB_ERR_FORMAT = 6, // "File format error!"
    KFDB_ERR_FIELDS = 7, // "Validate fields error!"
    KFDB_ERR_STRING_BLOCK = 8, // "String block error!"
};

// The text logged for a reader code ("Unknown error!" for any other).
const char* KFDBErrorText(int code);

// One opened table.
class KFDBFile {
public:
    virtual unsigned GetID() const = 0;
    virtual unsigned GetFieldsNum() const = 0;
    virtual unsigned GetRecordsNum() const = 0;
    virtual void GetFileStruct(StringT& out) const = 0;
    // The record whose first column equals the key, or null.
    virtual const void* GetRecord(unsigned key) const = 0;
    virtual const void* GetRecord(const StringT& key) const = 0;
    // Record i (0-based), or null.
    virtual const void* GetRecordByIdx(unsigned i) const = 0;
    // The text of a T_LPCSTR cell of one of this table's records (records keep
    // their packed file layout: a text cell holds its string's offset).
    virtual const char* GetCellText(const void* cell) const = 0;

protected:
    ~KFDBFile() = default;
};

// Notified when a table's index is built; an extension point.
class KFDBIndexCreater {
protected:
    ~KFDBIndexCreater() = default;
};

// The schema, by table position i and column position j.
class KFDBInfoFinder {
public:
    virtual void GetFilePath(const char*& out) const = 0;
    virtual unsigned GetFileAmount() const = 0;
    virtual int GetFileIndexField(unsigned i) const = 0;
    virtual bool GetFileName(unsigned i, const char*& out) const = 0;
    virtual bool GetFileDesc(unsigned i, const char*& out) const = 0;
    virtual unsigned GetFieldAmount(unsigned i) const = 0;
    virtual KFDB_FIELD_TYPE GetFieldType(unsigned i, unsigned j) const = 0;
    virtual bool GetFieldName(unsigned i, unsigned j, const char*& out) const = 0;
    virtual bool GetFieldDesc(unsigned i, unsigned j, const char*& out) const = 0;
    virtual bool GetFieldLimit(unsigned i, unsigned j, int& lower, int& upper) const = 0;

protected:
    ~KFDBInfoFinder() = default;
};

class KFDBFileImpl;

class KFDBSystem {
public:
    virtual void OpenAllDataFile(const StringT& resPath) = 0;
    virtual void AddIndexCreater(unsigned i, KFDBIndexCreater* lpCreater) = 0;
    virtual void CloseAllDataFile() = 0;
    virtual KFDBFileImpl* GetDataFile(unsigned nFileIdx) = 0;
    virtual void ReleaseDataFile(unsigned i) = 0;
    virtual void ReloadAllDataFile() = 0;
    virtual void ReloadDataFile(unsigned i) = 0;
    // Script queries: the number of Lua results pushed.
    virtual int GetRecord(lua_State* L) = 0;
    virtual int GetRecordAmt(lua_State* L) = 0;
    virtual int GetRecordByIdx(lua_State* L) = 0;
    virtual ~KFDBSystem() { }

    static bool CreateInstance();
    static KFDBSystem* GetInstace();
    static void ReleaseInstance();
};

// Script functions, registered as globals by the script host.
int KFDBGetRecordAmt(lua_State* L);
int KFDBGetRecordByIdx(lua_State* L);
int KFDBGetRecord(lua_State* L);

// Records are read in place. A table keeps its records packed one after the
// other in one heap block (aligned for any type): record i starts at i * S for
// a record width S, and each field at its column's offset in the record. A
// field of width w is aligned only where both S and its offset are multiples
// of w, which the table format never promises: in FDB_SYSTEM (S = 10)
// uMaxLeaveTime sits at 6, 2 bytes off a 4-byte boundary in every
// even-numbered record, record 0 among them. FDB_SPRITE_MAP (S = 8) keeps its
// cells aligned in the block, but not in a copy of its bytes elsewhere.
//
// A field named through the packed struct is loaded byte-safely; a typed
// pointer to one (`&record->uMaxLeaveTime`) or a record cast to an unpacked
// type is not: the compiler may then assume alignment and use the loads that
// fault on the device's 32-bit ARM core when unaligned (LDRD, LDM, VLDR). So
// one-byte fields are read by name, every wider field through KFDBReadField
// (a memcpy of its bytes), and a text cell is handed to KFDBFile::GetCellText
// as the untyped address KFDBFieldAt gives.
#pragma pack(push, 1)
// Record 0 of the System table.
struct FDB_SYSTEM {
    uint8_t ucFontAnti;
    uint8_t ucFrameRate;
    uint8_t ucNetThruput;
    uint8_t ucProcessFrameRate;
    uint8_t ucMinRenderFrameRate;
    uint8_t ucMaxRenderFrameRate;
    uint32_t uMaxLeaveTime;
};
// A SpriteMap record: two text cells.
struct FDB_SPRITE_MAP {
    uint32_t file;
    uint32_t plist;
};
#pragma pack(pop)
static_assert(
    sizeof(FDB_SYSTEM) == 10 && offsetof(FDB_SYSTEM, uMaxLeaveTime) == 6, "packed as in the table file");
static_assert(
    sizeof(FDB_SPRITE_MAP) == 8 && offsetof(FDB_SPRITE_MAP, plist) == 4, "packed as in the table file");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "record fields are copied as little-endian numbers");

// The field of type T at byte `offset` of a record, wherever the record lies.
template <typename T> T KFDBReadField(const void* record, size_t offset)
{
    static_assert(std::is_trivially_copyable<T>::value, "fields are plain numbers");
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof(value));
    return value;
}

// The address of the field at byte `offset` of a record (for GetCellText).
inline const void* KFDBFieldAt(const void* record, size_t offset)
{
    return static_cast<const unsigned char*>(record) + offset;
}

// Positions of the built-in tables.
enum { FDB_SYSTEM_IDX = 0, FDB_SPRITE_MAP_IDX = 1 };

// Table i of the database as its reader interface; null when the database or
// the table is missing (the database's guard line when i is out of range).
KFDBFile* KFDBGetDataFile(unsigned i);

// The record of table i whose text key equals `key`, when the table uses the
// structure the caller expects; null otherwise. Defined here so that its
// assertion line names this header with a line of this header.
inline const void* KFDBGetTypedRecord(unsigned i, const StringT& structName, const StringT& key)
{
    KFDBFile* file = KFDBGetDataFile(i);
    if (!file)
        return nullptr;
    StringT fileStruct;
    file->GetFileStruct(fileStruct);
    if (fileStruct != structName) {
        QO_ASSERT(0 && "Structure does not match!");
        return nullptr;
    }
    return file->GetRecord(key);
}
