/*
 * Holds the table schema in one static registry that is rebuilt on demand and then queried by
 * table and column position. Columns are collected in a FILE_STRUCT by AddField and SetFieldDesc,
 * AddStruct registers the structure under a name, and AddFile copies it into a table; that order
 * matters, because AddFile looks the structure up by name. The positional queries go through File
 * and Field, which do the bounds checks. Text handed out as const char* points into the registry's
 * own strings, so it must not be kept across the next Init.
 */
#include "KFDBInfoFinderImpl.h"

#include <utility>

namespace {

// Built-in descriptions are GBK text, kept byte for byte as the game ships them.
const char kSystemDesc[] = "\xd3\xce\xcf\xb7\xcf\xb5\xcd\xb3\xc5\xe4\xd6\xc3"; // game system configuration
const char kSpriteMapDesc[] = "\xce\xc6\xc0\xed\xcd\xbc\xbc\xaf"; // texture atlas

// One column as plain pointers to string literals; DeclareBuiltins turns each row into a
// KFDB_FIELD.
struct BuiltinField {
    KFDB_FIELD_TYPE eType;
    const char* lpszName;
    const char* lpszDesc;
};

// Row order is column order, and records are read cell by cell in that order, so moving a row
// changes the layout expected of the table file.
const BuiltinField kSystemFields[] = {
    // whether text anti-aliasing is on
    { T_UCHAR, "ucFontAnti", "\xca\xc7\xb7\xf1\xbf\xaa\xc6\xf4\xce\xc4\xd7\xd6\xbf\xb9\xbe\xe2\xb3\xdd" },
    // whether the frame-rate display is on
    { T_UCHAR, "ucFrameRate", "\xca\xc7\xb7\xf1\xcf\xd4\xca\xbe\xd6\xa1\xc2\xca" },
    // whether the network-traffic display is on
    { T_UCHAR, "ucNetThruput", "\xca\xc7\xb7\xf1\xcf\xd4\xca\xbe\xcd\xf8\xc2\xe7\xc1\xf7\xc1\xbf" },
    // frame rate of the game logic
    { T_UCHAR, "ucProcessFrameRate", "\xc2\xdf\xbc\xad\xd6\xa1\xc2\xca" },
    // minimum rendering frame rate
    { T_UCHAR, "ucMinRenderFrameRate", "\xd7\xee\xd0\xa1\xe4\xd6\xc8\xbe\xd6\xa1\xc2\xca" },
    // maximum rendering frame rate
    { T_UCHAR, "ucMaxRenderFrameRate", "\xd7\xee\xb4\xf3\xe4\xd6\xc8\xbe\xd6\xa1\xc2\xca" },
    // minutes away before the automatic-update check runs again
    { T_UINT, "uMaxLeaveTime",
        "\xc0\xeb\xbf\xaa\xb6\xe0\xc9\xd9\xb7\xd6\xd6\xd3\xba\xf3\xd6\xd8\xd0\xc2\xbc\xec\xb2\xe9\xd7\xd4\xb6"
        "\xaf\xb8\xfc\xd0\xc2" },
};

const BuiltinField kSpriteMapFields[] = {
    { T_LPCSTR, "file", "\xce\xc6\xc0\xed\xce\xc4\xbc\xfe" }, // texture file
    { T_LPCSTR, "plist", "\xce\xc6\xc0\xed\xcd\xbc\xbc\xaf" }, // texture atlas
};

// Rebuilding refills this same object, so a pointer to the registry stays good while pointers to
// its texts and columns do not.
KFDBInfoFinderImpl s_fdbInfoFinder;

} // namespace

KFDBInfoFinderImpl* GetFdbInfoFinder()
{
    return &s_fdbInfoFinder;
}

KFDBInfoFinderImpl* KFDBGetFileInfoGame(const StringT& resPath)
{
    s_fdbInfoFinder.Init(resPath);
    return &s_fdbInfoFinder;
}

// A full rebuild as well, not a plain query; GetFdbInfoFinder returns the registry without
// touching it.
KFDBInfoFinderImpl* KFDBGetFileInfo()
{
    return KFDBGetFileInfoGame(StringT::Null);
}

// The pointer leads into m_vecFiles and is lost when AddFile or Init changes that vector.
const KFDB_FILE* KFDBInfoFinderImpl::File(unsigned i) const
{
    return i < m_vecFiles.size() ? &m_vecFiles[i] : nullptr;
}

const KFDB_FIELD* KFDBInfoFinderImpl::Field(unsigned i, unsigned j) const
{
    const KFDB_FILE* file = File(i);
    // The null test comes first, so a bad table position ends here before the column list is read.
    return file && j < file->vecFields.size() ? &file->vecFields[j] : nullptr;
}

void KFDBInfoFinderImpl::GetFilePath(const char*& out) const
{
    if (!m_strFilePath.empty())
        out = m_strFilePath.c_str();
}

unsigned KFDBInfoFinderImpl::GetFileAmount() const
{
    return static_cast<unsigned>(m_vecFiles.size());
}

int KFDBInfoFinderImpl::GetFileIndexField(unsigned i) const
{
    const KFDB_FILE* file = File(i);
    // -1 can mean either a position out of range or a table without an index column; compare i
    // with GetFileAmount to tell them apart.
    return file ? file->nIndexField : -1;
}

bool KFDBInfoFinderImpl::GetFileName(unsigned i, const char*& out) const
{
    const KFDB_FILE* file = File(i);
    if (!file)
        return false;
    out = file->strName.c_str();
    return true;
}

bool KFDBInfoFinderImpl::GetFileDesc(unsigned i, const char*& out) const
{
    const KFDB_FILE* file = File(i);
    if (!file)
        return false;
    out = file->strDesc.c_str();
    return true;
}

bool KFDBInfoFinderImpl::GetFileStruct(unsigned i, StringT& out) const
{
    const KFDB_FILE* file = File(i);
    if (!file)
        return false;
    out = file->strStruct;
    return true;
}

unsigned KFDBInfoFinderImpl::GetFieldAmount(unsigned i) const
{
    const KFDB_FILE* file = File(i);
    return file ? static_cast<unsigned>(file->vecFields.size()) : 0;
}

KFDB_FIELD_TYPE KFDBInfoFinderImpl::GetFieldType(unsigned i, unsigned j) const
{
    const KFDB_FIELD* field = Field(i, j);
    // T_CHAR is also a real column type, so it does not prove that the position was wrong;
    // GetFieldAmount gives the valid range of j.
    return field ? field->eType : T_CHAR;
}

bool KFDBInfoFinderImpl::GetFieldName(unsigned i, unsigned j, const char*& out) const
{
    const KFDB_FIELD* field = Field(i, j);
    if (!field)
        return false;
    out = field->strName.c_str();
    return true;
}

bool KFDBInfoFinderImpl::GetFieldDesc(unsigned i, unsigned j, const char*& out) const
{
    const KFDB_FIELD* field = Field(i, j);
    if (!field)
        return false;
    out = field->strDesc.c_str();
    return true;
}

// Both limits are 0 for a column declared without any, as the built-in ones are.
bool KFDBInfoFinderImpl::GetFieldLimit(unsigned i, unsigned j, int& lower, int& upper) const
{
    const KFDB_FIELD* field = Field(i, j);
    if (!field)
        return false;
    lower = field->nLower;
    upper = field->nUpper;
    return true;
}

bool KFDBInfoFinderImpl::GetFieldInfo(unsigned i, std::vector<KFDB_FIELD>& out) const
{
    const KFDB_FILE* file = File(i);
    if (!file)
        return false;
    // Copied column by column, so the caller's list outlives a rebuild of the registry, unlike the
    // pointers from the name and description queries.
    out = file->vecFields;
    return true;
}

void KFDBInfoFinderImpl::AddField(
    FILE_STRUCT& s, KFDB_FIELD_TYPE type, const StringT& name, bool isIndex, int lower, int upper)
{
    if (isIndex) {
        // Tested before anything is stored, so a refused index column leaves both the column list
        // and nIndexField as they were.
        if (type != T_INT && type != T_UINT && type != T_LPCSTR) {
            // Written out rather than through QO_ASSERT: the text carries the
            // GBK ideographic comma (A1 A2), which stringizing would escape.
            WriteLog("*ASSERT(0 && \"Index field must be T_UINT\xA1\xA2T_LPCSTR!\") in %d line of %s*",
                __LINE__, QO_SOURCE_PATH);
            return;
        }
        // Taken before the push, the size is the position the new column is about to get: with two
        // columns present the index becomes 2. A further index column would replace this value.
        s.nIndexField = static_cast<int32_t>(s.vecFields.size());
    }
    KFDB_FIELD field;
    field.eType = type;
    field.strName = name;
    field.nLower = lower;
    field.nUpper = upper;
    s.vecFields.push_back(std::move(field));
}

void KFDBInfoFinderImpl::SetFieldDesc(FILE_STRUCT& s, const StringT& desc)
{
    // Nothing to describe yet: the description belongs to no column.
    if (s.vecFields.empty())
        return;
    // Applies to the last column, so each call has to follow the AddField of its own column
    // directly.
    s.vecFields.back().strDesc = desc;
}

void KFDBInfoFinderImpl::AddStruct(const StringT& name, const FILE_STRUCT& s)
{
    if (m_mapStructs.count(name)) {
        QO_ASSERT(0);
        return;
    }
    // The registry keeps its own copy; later changes to s do not reach it.
    m_mapStructs.emplace(name, s);
}

void KFDBInfoFinderImpl::AddFile(const StringT& name, const StringT& desc, const StringT& structName)
{
    // Names must be unique because tables are also looked up by name, and one name can lead to one
    // position.
    for (const KFDB_FILE& file : m_vecFiles) {
        if (file.strName == name) {
            QO_ASSERT(0 && "Duplicate FileName!");
            return;
        }
    }
    auto it = m_mapStructs.find(structName);
    if (it == m_mapStructs.end()) {
        QO_ASSERT(0 && "This structure is undefined!");
        return;
    }
    KFDB_FILE file;
    file.strName = name;
    file.strDesc = desc;
    file.strStruct = structName;
    // Index position and columns are taken from the same structure, so the index keeps pointing at
    // the right column of the copy.
    file.nIndexField = it->second.nIndexField;
    file.vecFields = it->second.vecFields;
    // The position reached here is the table's id, so the order of AddFile calls decides the
    // numbering.
    m_vecFiles.push_back(std::move(file));
}

void KFDBInfoFinderImpl::DeclareBuiltins()
{
    FILE_STRUCT system;
    for (const BuiltinField& f : kSystemFields) {
        AddField(system, f.eType, f.lpszName);
        SetFieldDesc(system, f.lpszDesc);
    }
    AddStruct("FDB_SYSTEM", system);

    FILE_STRUCT spriteMap;
    // True for the first row alone, which makes column 0 the index; the loop clears it after that
    // row.
    bool isIndex = true; // the texture file is the key
    for (const BuiltinField& f : kSpriteMapFields) {
        AddField(spriteMap, f.eType, f.lpszName, isIndex);
        SetFieldDesc(spriteMap, f.lpszDesc);
        isIndex = false;
    }
    AddStruct("FDB_SPRITE_MAP", spriteMap);

    AddFile("System", kSystemDesc, "FDB_SYSTEM");
    AddFile("SpriteMap", kSpriteMapDesc, "FDB_SPRITE_MAP");
}

void KFDBInfoFinderImpl::Init(const StringT& resPath)
{
    // Without clearing, a second Init would find System and SpriteMap already taken and would keep
    // the old tables and their positions.
    m_vecFiles.clear();
    m_mapStructs.clear();
    m_strFilePath = "/db/";
    // Has to run before the scripts, so that the built-in tables get positions 0 and 1 whatever
    // the scripts declare.
    DeclareBuiltins();
    // Called outside the assertion, so the scripts run however the macro treats its argument. On
    // failure the built-in tables remain declared.
    bool succ = LoadLuaConfig(resPath);
    QO_ASSERT(succ);
}
