#pragma once
// The functions the script tables Qo.Utf8, Qo.Zlib and Qo.QuickLZ call
// (QoTables.pkg). The generated binding calls a module's functions without
// their namespace, so each native codec gets a global name of its own here.
// Text in and out, on the game thread like the scripts (Utf8 answers in a
// shared buffer, copied before the next conversion can reuse it).

#include "QoZip.h"
#include "StringT.h"
#include "Utf8.h"

inline StringT QoUtf8FromAnsiText(const StringT& text)
{
    return Qo::Utf8::FromAnsi(text);
}

inline StringT QoUtf8ToAnsiText(const StringT& text)
{
    return Qo::Utf8::ToAnsi(text);
}

inline StringT QoZlibDeflateText(const StringT& text)
{
    return Qo::Zlib::Deflate(text);
}

inline StringT QoZlibInflateText(const StringT& text)
{
    return Qo::Zlib::Inflate(text);
}

inline StringT QoQuickLZDeflateText(const StringT& text)
{
    return Qo::QuickLZ::Deflate(text);
}

inline StringT QoQuickLZInflateText(const StringT& text)
{
    return Qo::QuickLZ::Inflate(text);
}
