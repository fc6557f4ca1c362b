#pragma once
// The schema registry: named structures (ordered columns, at most one index
// column) and the tables declared on them. A table's position is its id in the
// whole database. Filled by Init (two built-in tables, then the configuration
// scripts); read-only afterwards. Main thread only.

#include "KFDBSystem.h"
#include "StringT.h"

#include <cstdint>
#include <map>
#include <vector>

// One table of the schema; its columns are a copy taken when it was declared.
struct KFDB_FILE {
    StringT strName;
    StringT strDesc;
    StringT strStruct;
    int32_t nIndexField = -1;
    std::vector<KFDB_FIELD> vecFields;
};

class KFDBInfoFinderImpl : public KFDBInfoFinder {
public:
    // One structure: its columns in order and the index column (-1: none).
    struct FILE_STRUCT {
        int32_t nIndexField = -1;
        std::vector<KFDB_FIELD> vecFields;
    };

    KFDBInfoFinderImpl() = default;
    virtual ~KFDBInfoFinderImpl() = default;
    KFDBInfoFinderImpl(const KFDBInfoFinderImpl&) = delete;
    KFDBInfoFinderImpl& operator=(const KFDBInfoFinderImpl&) = delete;

    // Queries by table position i and column position j; positions out of
    // range give false, 0 or -1 and leave `out` unchanged.
    // The table folder ("/db/" after Init); `out` unchanged while it is empty.
    void GetFilePath(const char*& out) const override;
    unsigned GetFileAmount() const override;
    int GetFileIndexField(unsigned i) const override;
    bool GetFileName(unsigned i, const char*& out) const override;
    bool GetFileDesc(unsigned i, const char*& out) const override;
    unsigned GetFieldAmount(unsigned i) const override;
    // 0 (T_CHAR) when out of range.
    KFDB_FIELD_TYPE GetFieldType(unsigned i, unsigned j) const override;
    bool GetFieldName(unsigned i, unsigned j, const char*& out) const override;
    bool GetFieldDesc(unsigned i, unsigned j, const char*& out) const override;
    bool GetFieldLimit(unsigned i, unsigned j, int& lower, int& upper) const override;
    // The structure name of table i.
    bool GetFileStruct(unsigned i, StringT& out) const;
    // Copies the columns of table i.
    bool GetFieldInfo(unsigned i, std::vector<KFDB_FIELD>& out) const;

    // Appends a column to s. An index column must be T_INT, T_UINT or
    // T_LPCSTR: any other type logs an assertion and adds nothing.
    void AddField(FILE_STRUCT& s, KFDB_FIELD_TYPE type, const StringT& name, bool isIndex = false,
        int lower = 0, int upper = 0);
    // Describes the column added last to s; a structure without columns is
    // left as it is.
    void SetFieldDesc(FILE_STRUCT& s, const StringT& desc);
    // Stores a copy of s; a name already taken logs an assertion and keeps the
    // first structure.
    void AddStruct(const StringT& name, const FILE_STRUCT& s);
    // Appends a table using a copy of structure `structName`; a duplicate
    // table name or an unknown structure logs an assertion and adds nothing.
    void AddFile(const StringT& name, const StringT& desc, const StringT& structName);

    // Clears the schema, declares the built-in tables System (0) and
    // SpriteMap (1), then runs the configuration scripts (LoadLuaConfig).
    void Init(const StringT& resPath);

private:
    const KFDB_FILE* File(unsigned i) const;
    const KFDB_FIELD* Field(unsigned i, unsigned j) const;
    void DeclareBuiltins();

    StringT m_strFilePath;
    std::vector<KFDB_FILE> m_vecFiles;
    std::map<StringT, FILE_STRUCT> m_mapStructs;
};

// The one registry; it lives as long as the library.
KFDBInfoFinderImpl* GetFdbInfoFinder();
// Rebuilds the registry with the scripts found through the file layer
// (Init(resPath)) and returns it.
KFDBInfoFinderImpl* KFDBGetFileInfoGame(const StringT& resPath);
// The same with an empty resource path (scripts searched as plain files).
KFDBInfoFinderImpl* KFDBGetFileInfo();

// Runs the configuration scripts EnvConfig and then GameConfig in a fresh,
// short-lived Lua state. With a non-empty resPath, require finds scripts
// through the file layer (loose or packaged, ".lua" or ".dat"). True only when
// both scripts ran.
bool LoadLuaConfig(const StringT& resPath);
