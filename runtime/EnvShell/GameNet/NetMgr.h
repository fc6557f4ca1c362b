#pragma once
// The game channel: the game's one connection to its game server, on socket 1
// of the network, and the bridge that turns network and HTTP results into
// calls of the script globals "OnNetworkConnect", "OnNetworkRead",
// "OnNetworkClosed", "OnHttpRespose" and "OnHttpError".
//
// A message is an opaque byte string. On the stream it travels as a frame:
//   FF FF FF FF | size = N + 4 (u32, big-endian) | N payload bytes |
//   BPHash(payload) (u32, big-endian)
// so a frame is size + 8 bytes. A unit whose first four bytes are not
// FF FF FF FF runs up to and including its first zero byte (a zero-terminated
// text); it is cut from the stream like a frame and reaches no script.
//
// The boot creates the process-wide instance and its teardown releases it. An
// instance owns the process-wide network and HTTP service from its Init on:
// its destructor releases both, so at most one instance is initialised at a
// time. Everything runs on the game thread except the packet-size function,
// which the network thread calls.

#include "IQoNetwork.h"
#include "StringT.h"
#include "TSingleton.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CNetMgr : public TSingleton<CNetMgr>, public IQoNetwork::Listener, public IQoNetwork::HttpListener {
public:
    // Socket id of the channel in the network's table.
    static constexpr int kSockId = 1;

    // What the receive checks make of one unit.
    struct UnitCheck {
        enum Kind {
            FRAME, // verified: the payload is the message
            TEXT, // a zero-terminated text: consumed silently
            DROPPED, // a damaged frame: `szCheck` failed
        };
        Kind eKind;
        // DROPPED: the condition its check line carries, and the line of
        // NetMgr.cpp that checks it; null and 0 otherwise.
        const char* szCheck;
        int nLine;
    };

    CNetMgr() = default;
    // Releases the HTTP service, then the network, each joining its threads.
    // Either may be missing already (scripts can release the HTTP service).
    virtual ~CNetMgr();
    CNetMgr(const CNetMgr&) = delete;
    CNetMgr& operator=(const CNetMgr&) = delete;

    // Creates the network and the HTTP service, initialises the service, then
    // the network with this object as both listeners. False, with the check
    // line "IQoNetwork::GetInstance().Init(this, this)", when the network
    // cannot start.
    bool Init();
    // Starts connecting socket 1; true means in progress: the outcome comes as
    // "OnNetworkConnect" during a later Process. A port outside 0 to 65535 is
    // refused with a check line.
    bool Connect(const StringT& strHost, int nPort);
    // Closes socket 1 and drops its queued events: no "OnNetworkClosed".
    bool Disconnect();
    // Whether socket 1 is connected.
    bool IsReady() const;
    // Sends one frame around `strData` (any bytes, possibly none); false when
    // the channel is not connected, the frame cannot be built or the send
    // fails.
    bool SendMsg(const StringT& strData);
    // One finished HTTP request and one socket event to the listeners below.
    void Process();
    // Closes every socket of the network; queued events are still delivered.
    void Reset();
    // The network's counters of whole frames, headers included; disabling
    // zeroes them.
    void EnableThruput(bool bEnable);
    void GetThruput(unsigned& received, unsigned& sent);

    // Listener operations, called by the network during Process. Events of
    // other sockets are ignored.
    void OnNetworkConnected(int nSockId, bool bConnected) override; // "OnNetworkConnect"(bConnected)
    // Runs the receive checks: a verified frame calls "OnNetworkRead"(payload),
    // a damaged one writes its check line; the connection stays either way.
    void OnNetworkRead(int nSockId, const std::vector<char>& rBuffer) override;
    void OnNetworkClosed(int nSockId) override; // "OnNetworkClosed"()
    // The channel's packet-size function (SizeOfPackage).
    virtual lpGetPacketSizeFunc GetCallbackSizeOfPackage() const;
    void OnHttpRespose(unsigned uReqId, const std::vector<char>& rBuffer) override; // (id, body)
    void OnHttpError(unsigned uReqId, int nErrorCode) override; // (id, code)

    // The length of the unit at the front of the `nSize` bytes at `pData`: 0
    // while it cannot be told (fewer than 4 bytes, a frame header not
    // complete, a text without its zero byte yet); a frame's size + 8; a
    // text's length with its zero byte. Negative, so the network resets the
    // connection, for a unit longer than IQoNetwork::GetMaxUnitLength() (or
    // than the int result can hold) and for a wrapped size (0xFFFFFFF8 and
    // up). The zero-byte search resumes at `nScanned` and leaves it where it
    // stopped. Network thread; reads nothing but its arguments and the limit.
    static int SizeOfPackage(const char* pData, size_t nSize, size_t& nScanned);
    // The receive checks of one unit as SizeOfPackage cut it. FRAME stores the
    // payload in `strData`; the other kinds leave it alone. Writes no log.
    static UnitCheck CheckUnit(const std::vector<char>& rBuffer, StringT& strData);
    // The frame around `strData` replaces `frame`. False, leaving `frame`
    // alone, when the size field cannot hold N + 4 or memory runs out.
    static bool BuildFrame(const StringT& strData, std::vector<char>& frame);
};
