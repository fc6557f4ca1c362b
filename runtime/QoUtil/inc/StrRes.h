#pragma once
// Numbered string resources from "ini/strres.ini", read through the file
// access layer. One set exists while the utility singleton does; QoGetStr
// serves from it. Game thread only.

#include "StringT.h"

#include <cstdint>
#include <map>

class CStrRes {
public:
    CStrRes() = default;
    virtual ~CStrRes() = default;
    CStrRes(const CStrRes&) = delete;
    CStrRes& operator=(const CStrRes&) = delete;

    // Creates the set QoGetStr serves from (tracked allocation); null when
    // one exists already or memory is short.
    static CStrRes* CreateCurrent();
    // The set QoGetStr serves from, or null.
    static CStrRes* GetCurrent();
    // Empties and frees the current set; none: nothing.
    static void ReleaseCurrent();

    // Reads "ini/strres.ini": one "id=text" per line (LF or CR LF), the id read
    // as C atoi reads it, the text everything after the first "=". Empty lines,
    // lines starting with ";" and lines without "=" are skipped; an id seen
    // before keeps its first text. False when the file is missing, empty or
    // cannot be read.
    bool InitTextIni();
    // The text of `id`, or "SE:<id>" in a static buffer the next miss overwrites.
    const char* GetStr(unsigned id) const;
    // Sets or replaces the text of `id`; a null text changes nothing.
    void SetStr(unsigned id, const char* text);
    // Forgets every text.
    void Destroy();

private:
    void ParseLine(const char* line, size_t length);

    std::map<uint32_t, StringT> m_mapStr;
};

// The current set's text of `id`; "" when there is no set.
const char* QoGetStr(unsigned id);
