#pragma once
// The database: every table of the schema, opened at boot and kept for the
// run, answering the script queries. Main thread only.

#include "KFDBSystem.h"
#include "StringT.h"
#include "TSingleton.h"

#include <map>
#include <vector>

class KFDBFileImpl;
class KFDBInfoFinderImpl;

class KFDBSystemImpl : public KFDBSystem, public TSingleton<KFDBSystemImpl> {
public:
    KFDBSystemImpl() = default;
    ~KFDBSystemImpl() override;
    KFDBSystemImpl(const KFDBSystemImpl&) = delete;
    KFDBSystemImpl& operator=(const KFDBSystemImpl&) = delete;

    // Rebuilds the schema (running the configuration scripts) and opens every
    // table it lists; a table whose file is missing or rejected is kept empty.
    void OpenAllDataFile(const StringT& resPath) override;
    // Stores an index creator for table i; a null one or a second one for the
    // same table is refused with a log line. Not owned.
    void AddIndexCreater(unsigned i, KFDBIndexCreater* lpCreater) override;
    // Destroys every table; the name index stays.
    void CloseAllDataFile() override;
    // Table i, or null (guard line when out of range, none for an emptied slot).
    KFDBFileImpl* GetDataFile(unsigned nFileIdx) override;
    // Destroys table i and leaves its slot empty.
    void ReleaseDataFile(unsigned i) override;
    // Reopens every table from its file; emptied slots stay empty.
    void ReloadAllDataFile() override;
    void ReloadDataFile(unsigned i) override;
    int GetRecord(lua_State* L) override;
    int GetRecordAmt(lua_State* L) override;
    int GetRecordByIdx(lua_State* L) override;

    // The table's position, -1 for a name not in the index (exact match).
    int FileNameToIdx(const StringT& name) const;
    // Pushes one record of table i as a Lua table keyed by column name.
    void RecordToTable(const void* record, KFDBInfoFinderImpl& finder, unsigned i, lua_State* L);

private:
    // The table named by Lua argument 1; null after the guard line for an
    // unknown name or an emptied slot.
    KFDBFileImpl* ScriptTable(lua_State* L, unsigned& fileIdx);

    std::map<StringT, int> m_mapFileIdx;
    std::vector<KFDBFileImpl*> m_vecFDBFiles;
    std::map<unsigned, KFDBIndexCreater*> m_mapIndexCreater;
};
