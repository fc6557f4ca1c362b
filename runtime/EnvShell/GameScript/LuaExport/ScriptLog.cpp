#include "ScriptLog.h"

#include "QoLog.h"

void QoScriptWriteLog(const char* text)
{
    WriteLog("%s", text ? text : "");
}

void QoScriptDbgPrtCon(const char* text)
{
    DbgPrtCon("%s", text ? text : "");
}

void QoScriptDbgPrtOut(const char* text)
{
    DbgPrtOut("%s", text ? text : "");
}
