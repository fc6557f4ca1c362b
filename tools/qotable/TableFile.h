#pragma once
// A table file in memory: writing one from checked records, and reading one
// back with every offset and length checked against the bytes really there.

#include "KFDBSystem.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qotable {

// One record ready to be written: the packed cells (text cells still empty)
// and the texts of its text columns in column order.
struct TableRecord {
    unsigned row = 0; // where it came from, for messages
    std::string cells;
    std::vector<std::string> texts;
};

// The record width of `fields`.
uint32_t RecordWidth(const std::vector<KFDB_FIELD>& fields);

// The whole file: header, descriptors, records, then the string block with
// the column names and the texts, each distinct text stored once. False when
// the file would not fit the format's 32-bit sizes.
bool EncodeTable(const std::vector<KFDB_FIELD>& fields, const std::vector<TableRecord>& records,
    std::string& file, std::string& error);

// A table file read by its own descriptors.
struct DecodedTable {
    std::vector<KFDB_FIELD> fields; // type and name only
    uint32_t recordCount = 0;
    uint32_t recordWidth = 0;
    const char* records = nullptr; // into the bytes given to DecodeTable
    const char* strings = nullptr;
    uint32_t stringLength = 0;

    const unsigned char* Cell(uint32_t record, unsigned column) const;
    // The text at `offset` of the string block; false when the offset lies
    // outside it or the text runs past its end without a NUL.
    bool Text(uint32_t offset, std::string& out) const;
};

// Checks the header, the types, the total length and every name and text
// offset. `bytes` must outlive `table`. False with the reason.
bool DecodeTable(const std::string& bytes, DecodedTable& table, std::string& error);

} // namespace qotable
