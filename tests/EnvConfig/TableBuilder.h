#pragma once
// Raw table file bytes for tests, including deliberately damaged ones: every
// header field can be overridden, and cells can hold any offset.

#include "KFDBSystem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TableBuilder {
public:
    // A column whose name is appended to the string block.
    TableBuilder& Column(int type, const std::string& name);
    // A column whose descriptor holds `nameOffset` as is.
    TableBuilder& ColumnAt(int type, uint32_t nameOffset);
    // Starts the next record; the cells that follow belong to it.
    TableBuilder& Record();
    TableBuilder& U8(uint8_t value);
    TableBuilder& U32(uint32_t value);
    TableBuilder& F64(double value);
    // A text cell: the text and its NUL are appended to the string block.
    TableBuilder& Text(const std::string& text);
    // Raw bytes appended to the string block (no NUL added); their offset.
    uint32_t AddStrings(const std::string& bytes);
    uint32_t StringsLength() const { return static_cast<uint32_t>(m_strings.size()); }

    // The file: header, descriptors, records, string block, then `tail`.
    std::string Bytes() const;
    // The schema the columns describe (names as given to Column).
    const std::vector<KFDB_FIELD>& Fields() const { return m_fields; }

    // Header overrides; unset fields are computed from what was added.
    std::string signature = std::string("COPYRIGHT@SQL1", 15);
    char byte15 = 0;
    uint32_t formatConstant = 0x01332C02;
    std::optional<uint32_t> fieldCount;
    std::optional<uint32_t> recordCount;
    std::optional<uint32_t> stringsLength;
    std::string tail; // bytes after the string block

private:
    std::vector<KFDB_FIELD> m_fields;
    std::string m_descriptors;
    std::string m_records;
    std::string m_strings;
    uint32_t m_recordCount = 0;
};

// A schema from (type, name) pairs.
std::vector<KFDB_FIELD> MakeFields(const std::vector<std::pair<KFDB_FIELD_TYPE, std::string>>& columns);
