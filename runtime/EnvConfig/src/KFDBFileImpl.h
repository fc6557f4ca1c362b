#pragma once
// One table file loaded into memory, in one tracked block: the packed records
// followed by the string block and one guard NUL (a file read from disk keeps
// its header in front of them). Records keep their file layout; a text cell
// holds the offset of its string, resolved by GetCellText. Lookups by key are
// binary searches on the first column. Loading and lookups on one thread at a
// time; lookups alone may run on several.

#include "KFDBSystem.h"
#include "StringT.h"

#include <cstdint>
#include <vector>

class KFDBFileImpl : public KFDBFile {
public:
    // Stores the schema's columns and computes the record width.
    KFDBFileImpl(
        unsigned id, int indexField, const std::vector<KFDB_FIELD>& fields, const StringT& structName);
    virtual ~KFDBFileImpl();
    KFDBFileImpl(const KFDBFileImpl&) = delete;
    KFDBFileImpl& operator=(const KFDBFileImpl&) = delete;

    unsigned GetID() const override;
    unsigned GetFieldsNum() const override;
    unsigned GetRecordsNum() const override;
    void GetFileStruct(StringT& out) const override;
    // Null unless an index column is declared and the first column is T_INT
    // (the key's bits read as signed) or T_UINT.
    const void* GetRecord(unsigned key) const override;
    // Null for an empty key, and unless an index column is declared and the
    // first column is T_LPCSTR.
    const void* GetRecord(const StringT& key) const override;
    const void* GetRecordByIdx(unsigned i) const override;
    // Null when `cell` is not a 4-byte cell inside this table's records.
    const char* GetCellText(const void* cell) const override;

    // Binary search on the first column. `key` points to a 4-byte number for
    // T_INT / T_UINT, and is the C text itself for T_LPCSTR. Null when no
    // record matches.
    virtual const void* GetDataRecord(const void* key) const;

    // Reader codes (KFDB_OK, KFDB_ERR_...). A failed open leaves 0 records.
    int OpenFromFile(const char* lpszFileName);
    int OpenFromMemory(const char* data, unsigned length);
    // Empties the table and opens the path of the last OpenFromFile again.
    int Reload();
    // Empties the table: 0 records, no data block.
    void Destory();

    // Width of a column type in a record; 0 (with an assertion line) for an
    // unknown type.
    static unsigned GetFieldSizeByType(unsigned char type);
    // Byte offset of a column in a record; 0 for column 0 and out of range.
    unsigned GetFieldOffset(unsigned column) const;
    // Record width S.
    unsigned GetRecordSize() const { return m_uRecordSize; }
    const std::vector<KFDB_FIELD>& GetFields() const { return m_vecFields; }
    int GetIndexField() const { return m_nIndexField; }

    // Checks a table file's bytes against the schema's columns. A column name
    // whose offset or string does not lie inside the string block gives
    // KFDB_ERR_STRING_BLOCK.
    static int CheckFormat(const char* data, unsigned length, const std::vector<KFDB_FIELD>& fields);

private:
    // Makes `block` the table's data, its records at `records`.
    void Take(unsigned char* block, unsigned char* records, unsigned recordCount, unsigned stringsLen);
    // Take, then checks every text cell; a failure empties the table.
    int Adopt(unsigned char* block, unsigned char* records, unsigned recordCount, unsigned stringsLen);
    // What one pass over the records has found so far.
    struct Scanned {
        unsigned upTo = 0; // records [0, upTo) seen
        uint32_t bound = 0; // what every text cell must lie below
        bool inside = true; // every text cell seen lies below the bound
        bool ascending = true; // number keys strictly ascending
    };
    // Takes records [scan.upTo, upTo) into `scan`.
    void Scan(const unsigned char* records, unsigned upTo, Scanned& scan) const;
    // KFDB_ERR_STRING_BLOCK (the table emptied) when a text cell lies past the
    // strings of the string block; otherwise notes the key order for the
    // searches.
    int Settle(const Scanned& scan);
    // Scan's pass; Key is the number key's type, or void to leave the keys.
    template <typename Key>
    void ScanRecords(const unsigned char* records, unsigned upTo, Scanned& scan) const;
    // The record `order` finds: it gives <0, 0, >0 as the key orders before,
    // equal to or after a record's first column.
    template <typename Order> const void* Bisect(Order order) const;
    // The same answer as Bisect for strictly ascending keys, faster.
    template <typename Order> const void* Search(Order order) const;
    // The string at `offset` of the string block, or null when it does not end
    // inside the block.
    const char* StringAt(uint32_t offset) const;

    unsigned m_uID;
    StringT m_strPath;
    StringT m_strStruct;
    std::vector<KFDB_FIELD> m_vecFields;
    std::vector<unsigned> m_vecTextCells; // offsets of the text columns in a record
    unsigned m_uRecordsNum = 0;
    unsigned m_uRecordSize = 0;
    unsigned m_uStringsLen = 0;
    unsigned m_uStringsEnd = 0; // one past the block's last NUL
    unsigned char* m_lpRecords = nullptr;
    unsigned char* m_lpData = nullptr; // the tracked block
    const char* m_lpStrings = nullptr;
    int m_nIndexField;
    bool m_bKeysAscend = false;
};
