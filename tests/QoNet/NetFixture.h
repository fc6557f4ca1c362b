#pragma once
// The process-wide network for one test, driven from the test thread as the
// game thread drives it, with a listener that records every callback as a
// line ("connected 1 true", "read 1 <hex>", "closed 1"), and the channel's
// unit shapes as the packet-size function: frames (FF FF FF FF, size N + 4
// big-endian, N payload bytes, 4 hash bytes) and zero-terminated units.

#include "GamePeer.h"
#include "IQoNetwork.h"
#include "QoNetwork.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

inline int TestUnitSize(const char* pData, size_t nSize, size_t& nScanned)
{
    if (nSize == 0)
        return 0;
    const size_t nMax = IQoNetwork::GetMaxUnitLength();
    if (static_cast<unsigned char>(pData[0]) == 0xFF) {
        for (size_t i = 0; i < 4 && i < nSize; ++i) {
            if (static_cast<unsigned char>(pData[i]) != 0xFF)
                return -1;
        }
        if (nSize < 8)
            return 0;
        uint32_t size = 0;
        for (size_t i = 4; i < 8; ++i)
            size = (size << 8) | static_cast<unsigned char>(pData[i]);
        const uint32_t total = size + 8;
        if (total < size || total > nMax)
            return -1;
        return static_cast<int>(total);
    }
    const void* zero = std::memchr(pData + nScanned, 0, nSize - nScanned);
    if (zero)
        return static_cast<int>(static_cast<const char*>(zero) - pData) + 1;
    nScanned = nSize;
    return nSize > nMax ? -1 : 0;
}

class RecordingListener : public IQoNetwork::Listener {
public:
    void OnNetworkConnected(int nSockId, bool bConnected) override
    {
        Add("connected " + std::to_string(nSockId) + (bConnected ? " true" : " false"));
    }
    void OnNetworkRead(int nSockId, const std::vector<char>& buffer) override
    {
        readBytes += buffer.size();
        Add("read " + std::to_string(nSockId) + " "
            + GamePeer::Hex(std::string(buffer.begin(), buffer.end())));
    }
    void OnNetworkClosed(int nSockId) override { Add("closed " + std::to_string(nSockId)); }

    std::vector<std::string> events;
    size_t readBytes = 0;
    size_t calls = 0; // every callback, recorded or not
    bool keepReads = true; // false: reads are counted, not recorded

private:
    void Add(const std::string& line)
    {
        ++calls;
        if (keepReads || line.compare(0, 5, "read ") != 0)
            events.push_back(line);
    }
};

class NetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(IQoNetwork::CreateInstance());
        m_net = CQoNetwork::s_singleton;
        ASSERT_TRUE(m_net->Init(&m_listener, nullptr));
    }
    void TearDown() override
    {
        IQoNetwork::ReleaseInstance();
        IQoNetwork::SetMaxUnitLength(16u * 1024u * 1024u);
    }

    // Calls Process until `done` holds; false after 20 s (a hung peer or
    // thread, not a measure of speed). Each call delivers at most one event.
    bool PumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            const size_t before = m_listener.calls;
            m_net->Process();
            if (m_listener.calls == before)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Process until `count` events were recorded.
    bool PumpEvents(size_t count)
    {
        return PumpUntil([&] { return m_listener.events.size() >= count; });
    }
    // Waits, without delivering any, until `count` events are queued.
    bool WaitQueued(size_t count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_net->GetEventCount() < count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Waits until the network thread has begun `passes` more passes.
    bool WaitPasses(uint64_t passes)
    {
        const uint64_t target = m_net->GetPassCount() + passes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_net->GetPassCount() < target) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Delivers what is queued until the thread, with no socket left to
    // serve, has suspended: nothing can be queued after that.
    bool Settle()
    {
        if (!PumpUntil([&] { return m_net->GetThread()->IsSuspend(); }))
            return false;
        return PumpUntil([&] { return m_net->GetEventCount() == 0; });
    }
    // Connects socket `id` to the peer and waits for its connect event.
    bool ConnectToPeer(GamePeer& peer, int id)
    {
        const size_t before = m_listener.events.size();
        if (!m_net->Connect(id, "127.0.0.1", static_cast<unsigned>(peer.Port()), &TestUnitSize))
            return false;
        return PumpEvents(before + 1)
            && m_listener.events[before] == "connected " + std::to_string(id) + " true";
    }
    static std::vector<char> Bytes(const std::string& text)
    {
        return std::vector<char>(text.begin(), text.end());
    }
    static std::string ReadLine(int id, const std::string& unit)
    {
        return "read " + std::to_string(id) + " " + GamePeer::Hex(unit);
    }

    RecordingListener m_listener;
    CQoNetwork* m_net = nullptr;
};
