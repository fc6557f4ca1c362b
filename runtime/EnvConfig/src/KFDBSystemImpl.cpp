/*
 * Opens one table file per schema entry and serves the records to C++ callers and Lua scripts.
 * OpenAllDataFile rebuilds the schema and fills m_vecFDBFiles in the same order, so one number
 * serves as schema position, table id and vector index; a slot may be null but is not removed
 * singly. Script calls turn a table name into that number, fetch a record from the table and let
 * RecordToTable convert it using the column types in the registry. The registry must therefore
 * still describe the tables that are open.
 */
#include "KFDBSystemImpl.h"

#include "IQoMemery.h"
#include "KFDBFileImpl.h"
#include "KFDBInfoFinderImpl.h"
#include "QoBytes.h"
#include "QoCheck.h"
#include "QoLog.h"

#include <cstring>
#include <lua.hpp>

namespace {

// Init gives the registry the same folder, but paths are built from this constant, so a change has
// to be made in both places.
const char* const kTableFolder = "/db/";

// Lua argument `index` as text; anything but a string counts as empty.
StringT ScriptName(lua_State* L, int index)
{
    // The type is tested first because lua_tolstring would also accept a number and convert it in
    // place on the stack.
    if (lua_type(L, index) != LUA_TSTRING)
        return StringT();
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return StringT(text, length);
}

// A T_DOUBLE cell: the IEEE bits, little-endian.
double ReadDoubleCell(const unsigned char* cell)
{
    // Records are packed, so a double may start at an unaligned address, for instance at byte 4
    // after a single T_INT. Building the bits from bytes and copying them avoids reading through a
    // double pointer.
    const uint64_t bits = QoGetLe64(cell);
    double value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

} // namespace

bool KFDBSystem::CreateInstance()
{
    return KFDBSystemImpl::CreateSingleton();
}

KFDBSystem* KFDBSystem::GetInstace()
{
    return KFDBSystemImpl::GetSingleton();
}

void KFDBSystem::ReleaseInstance()
{
    KFDBSystemImpl::ReleaseSingleton();
}

KFDBSystemImpl::~KFDBSystemImpl()
{
    // Deletes the tables; the index creators in m_mapIndexCreater are not deleted here.
    CloseAllDataFile();
}

void KFDBSystemImpl::OpenAllDataFile(const StringT& resPath)
{
    // The old tables go first, since new ones are appended and their positions must start at 0.
    CloseAllDataFile();
    // Positions follow the schema just built; names of an earlier schema must
    // not point into it.
    m_mapFileIdx.clear();
    const KFDBInfoFinderImpl* finder = KFDBGetFileInfoGame(resPath);
    const unsigned amount = finder->GetFileAmount();
    for (unsigned i = 0; i < amount; ++i) {
        const char* name = "";
        finder->GetFileName(i, name);
        std::vector<KFDB_FIELD> fields;
        finder->GetFieldInfo(i, fields);
        StringT structName;
        finder->GetFileStruct(i, structName);
        KFDBFileImpl* file = QO_NEW(KFDBFileImpl, i, finder->GetFileIndexField(i), fields, structName);
        if (file) {
            StringT path;
            // The table System, for example, is read from "/db/System.sql".
            path.Format("%s%s.sql", kTableFolder, name);
            // A failed open is logged and the loop goes on; the table stays in its slot with 0
            // records.
            const int code = file->OpenFromFile(path.c_str());
            if (code != KFDB_OK)
                WriteLog("KFDBSystem : Open %s failed! %s.", name, KFDBErrorText(code));
        }
        // The size before the push is the new slot's number. A null file is pushed too, otherwise
        // the tables after it would slip one place below their schema positions.
        m_mapFileIdx[name] = static_cast<int>(m_vecFDBFiles.size());
        m_vecFDBFiles.push_back(file);
    }
}

void KFDBSystemImpl::AddIndexCreater(unsigned i, KFDBIndexCreater* lpCreater)
{
    QO_IF_NOT_TEXT(lpCreater, "NULL != lpCreater") return;
    // The first creator registered for a table stays; a second one is refused. The pointer is
    // stored as given, so the object has to outlive its use here.
    if (m_mapIndexCreater.count(i)) {
        QO_ASSERT(0);
        return;
    }
    m_mapIndexCreater[i] = lpCreater;
}

// Leaves the name map alone: until the next open, a known name still gives its old number, which
// GetDataFile then rejects against the empty vector.
void KFDBSystemImpl::CloseAllDataFile()
{
    for (KFDBFileImpl* file : m_vecFDBFiles)
        QoDelete(file);
    m_vecFDBFiles.clear();
}

KFDBFileImpl* KFDBSystemImpl::GetDataFile(unsigned nFileIdx)
{
    QO_IF_NOT_TEXT(nFileIdx < m_vecFDBFiles.size(), "nFileIdx < (UINT)m_vecFDBFiles.size()") return nullptr;
    return m_vecFDBFiles[nFileIdx];
}

void KFDBSystemImpl::ReleaseDataFile(unsigned i)
{
    QO_IF_NOT_TEXT(i < m_vecFDBFiles.size(), "nFileIdx < (UINT)m_vecFDBFiles.size()") return;
    QoDelete(m_vecFDBFiles[i]);
    // The slot is kept as null so that later tables keep their numbers: after releasing 1, table 2
    // is still found at 2.
    m_vecFDBFiles[i] = nullptr;
}

void KFDBSystemImpl::ReloadAllDataFile()
{
    for (KFDBFileImpl* file : m_vecFDBFiles) {
        // Released slots are null and are passed over. The schema is not read again, so the
        // columns stay those of the last OpenAllDataFile.
        if (file)
            file->Reload();
    }
}

void KFDBSystemImpl::ReloadDataFile(unsigned i)
{
    KFDBFileImpl* file = GetDataFile(i);
    if (file)
        file->Reload();
}

int KFDBSystemImpl::FileNameToIdx(const StringT& name) const
{
    const auto found = m_mapFileIdx.find(name);
    return found == m_mapFileIdx.end() ? -1 : found->second;
}

KFDBFileImpl* KFDBSystemImpl::ScriptTable(lua_State* L, unsigned& fileIdx)
{
    // An unknown name gives -1, which becomes the largest unsigned value and is caught by the next
    // test. On success fileIdx also serves the caller as the schema position.
    fileIdx = static_cast<unsigned>(FileNameToIdx(ScriptName(L, 1)));
    QO_IF_NOT_TEXT(fileIdx != static_cast<unsigned>(-1), "fileIdx != (UINT)-1") return nullptr;
    KFDBFileImpl* pFile = GetDataFile(fileIdx);
    QO_IF_NOT_TEXT(pFile, "NULL != pFile") return nullptr;
    return pFile;
}

int KFDBSystemImpl::GetRecordAmt(lua_State* L)
{
    unsigned fileIdx = 0;
    const KFDBFileImpl* pFile = ScriptTable(L, fileIdx);
    if (!pFile)
        return 0;
    // The return value of these script functions is the number of Lua results: 1 after a push, 0
    // when the script gets nothing back.
    lua_pushinteger(L, static_cast<lua_Integer>(pFile->GetRecordsNum()));
    return 1;
}

int KFDBSystemImpl::GetRecordByIdx(lua_State* L)
{
    const unsigned fileIdx = static_cast<unsigned>(FileNameToIdx(ScriptName(L, 1)));
    const lua_Integer n = lua_tointeger(L, 2);
    // An unknown name arrives here as the largest unsigned value, which fails the range check in
    // GetDataFile and gives null.
    const KFDBFileImpl* pFile = GetDataFile(fileIdx);
    QO_IF_NOT_TEXT(pFile, "NULL != pFile") return 0;
    // Scripts count from 1: with 3 records, 1 to 3 are accepted and become 0 to 2. The comparison
    // is made before narrowing to unsigned, so a huge number cannot wrap into the range; a
    // non-number reads as 0 and is refused.
    if (n < 1 || n > static_cast<lua_Integer>(pFile->GetRecordsNum()))
        return 0;
    const void* record = pFile->GetRecordByIdx(static_cast<unsigned>(n - 1));
    if (!record)
        return 0;
    RecordToTable(record, *GetFdbInfoFinder(), fileIdx, L);
    return 1;
}

int KFDBSystemImpl::GetRecord(lua_State* L)
{
    unsigned fileIdx = 0;
    const KFDBFileImpl* pFile = ScriptTable(L, fileIdx);
    if (!pFile)
        return 0;
    KFDBInfoFinderImpl& finder = *GetFdbInfoFinder();
    const int indexField = finder.GetFileIndexField(fileIdx);
    // A table without index column has no key type; -1 matches none below.
    const int indexType
        = indexField < 0 ? -1 : finder.GetFieldType(fileIdx, static_cast<unsigned>(indexField));
    const void* record = nullptr;
    if (indexType == T_INT || indexType == T_UINT) {
        // The cast keeps the bits, so a script key of -1 is passed as 4294967295 and GetRecord
        // reads it as -1 again for a T_INT column.
        record = pFile->GetRecord(static_cast<unsigned>(lua_tointeger(L, 2)));
    } else if (indexType == T_LPCSTR) {
        size_t length = 0;
        // Numbers become their string form here, as Lua converts them.
        const char* key = lua_tolstring(L, 2, &length);
        record = pFile->GetRecord(StringT(key, length));
    } else {
        QO_CHECK_LINE("indexType == T_LPCSTR || indexType == T_UINT || indexType == T_INT");
        return 0;
    }
    if (!record)
        return 0;
    RecordToTable(record, finder, fileIdx, L);
    return 1;
}

// Leaves one new table on the Lua stack, keyed by column name. The record must have the layout of
// schema table i, because the walk relies on the registry's types alone.
void KFDBSystemImpl::RecordToTable(const void* record, KFDBInfoFinderImpl& finder, unsigned i, lua_State* L)
{
    lua_newtable(L);
    const KFDBFileImpl* file = i < m_vecFDBFiles.size() ? m_vecFDBFiles[i] : nullptr;
    const unsigned char* cell = static_cast<const unsigned char*>(record);
    const unsigned amount = finder.GetFieldAmount(i);
    for (unsigned j = 0; j < amount; ++j) {
        const KFDB_FIELD_TYPE type = finder.GetFieldType(i, j);
        switch (type) {
        case T_INT:
        case T_UINT:
            // Lua sees both as signed 32-bit: unsigned values from 2^31 on are negative.
            lua_pushinteger(L, static_cast<int32_t>(QoGetLe32(cell)));
            break;
        case T_DOUBLE:
            lua_pushnumber(L, ReadDoubleCell(cell));
            break;
        case T_LPCSTR: {
            // Pass the cell's address inside the record, not a copy of its value: GetCellText
            // checks that it lies within the table's records.
            const char* text = file ? file->GetCellText(cell) : nullptr;
            if (text)
                lua_pushstring(L, text);
            else
                lua_pushnil(L);
            break;
        }
        default:
            lua_pushnil(L);
            QO_ASSERT(false);
            break;
        }
        // The step comes from the type, also for a column that gave nil, so the following cells
        // stay aligned with their columns. After a 4-byte T_UINT the next cell starts at byte 4.
        cell += KFDBFileImpl::GetFieldSizeByType(static_cast<unsigned char>(type));
        const char* name = "";
        finder.GetFieldName(i, j, name);
        // Pops the value and leaves the table on top, so each case above must push exactly one
        // value. Assigning nil leaves the column absent from the table.
        lua_setfield(L, -2, name);
    }
}

// Like the functions below, answers with an empty result while no database instance exists.
int KFDBGetRecordAmt(lua_State* L)
{
    KFDBSystem* db = KFDBSystem::GetInstace();
    return db ? db->GetRecordAmt(L) : 0;
}

int KFDBGetRecordByIdx(lua_State* L)
{
    KFDBSystem* db = KFDBSystem::GetInstace();
    return db ? db->GetRecordByIdx(L) : 0;
}

int KFDBGetRecord(lua_State* L)
{
    KFDBSystem* db = KFDBSystem::GetInstace();
    return db ? db->GetRecord(L) : 0;
}

KFDBFile* KFDBGetDataFile(unsigned i)
{
    KFDBSystem* db = KFDBSystem::GetInstace();
    return db ? db->GetDataFile(i) : nullptr;
}
