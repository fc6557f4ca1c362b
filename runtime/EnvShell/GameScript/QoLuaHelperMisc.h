#pragma once
// Plain global functions for the scripts that the generated binding cannot
// express (byte-safe arguments and results, tables built by hand, a question
// to the Java host).

struct lua_State;

class QoLuaHelperMisc {
public:
    // Registers the globals: "KFDBGetRecordAmt", "KFDBGetRecordByIdx",
    // "KFDBGetRecord" of the configuration database; then
    // "CheckDeviceIsSupportETC1" (false without a Java VM); and the byte-safe
    // "CQoFilePackOpen", "QoZlibDeflate", "QoZlibInflate", "QoQuickLZDeflate",
    // "QoQuickLZInflate", "CQoUtilEncrypt" and "CQoUtilDecrypt", which take
    // their byte string with its length and answer bytes whole, followed by
    // the input as text (cut at its first zero byte, as the binding's texts
    // are); "CNetMgrSendMsg" (the channel, then the message, sent whole),
    // answering whether it was sent and the message as text; and "BPHash"
    // (bytes), answering the hash as an unsigned number. Argument errors
    // raise tolua++'s messages. Game thread only.
    static void Setup(lua_State* L);
};
