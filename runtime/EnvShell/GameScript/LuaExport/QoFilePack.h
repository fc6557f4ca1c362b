#pragma once
// Whole-file reads for the scripts through the file access layer
// (QoFileAccess.h): the patch folder, the resource folder, then the packages.
// Header only, no state; any thread.

#include "QoFileAccess.h"
#include "StringT.h"

class CQoFilePack {
public:
    // Every byte of the file `name`, zero bytes included: the file is opened,
    // its length taken and that many bytes asked for in one read. Empty when
    // the file cannot be opened, is empty or the read fails; a short read
    // gives the bytes it read. The generated binding hands the scripts the
    // text up to the first zero byte; the global "CQoFilePackOpen" hands them
    // all of it.
    static StringT Open(const StringT& name) { return QoFReadAll(name.c_str()); }
};
