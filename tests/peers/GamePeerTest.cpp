// The game-server peer checked by its bytes with a plain client: the frame
// it builds, its echo, the heads of the size command and its reset.

#include "GamePeer.h"

#include "LoopbackClient.h"

#include <cerrno>
#include <gtest/gtest.h>

TEST(GamePeer, FramesCarryTheSizeAndTheSignedByteHash)
{
    // h = (h << 7) ^ byte, bytes read as signed: "abc" hashes to 0x00187163.
    EXPECT_EQ(std::string("\xff\xff\xff\xff\x00\x00\x00\x07"
                          "abc\x00\x18\x71\x63",
                  15),
        GamePeer::Frame("abc"));
    // 0x80 is -128: its sign bits reach the hash.
    EXPECT_EQ(
        std::string("\xff\xff\xff\xff\x00\x00\x00\x05\x80\xff\xff\xff\x80", 13), GamePeer::Frame("\x80"));
    EXPECT_EQ("-", GamePeer::Hex(""));
    EXPECT_EQ("00ff7a", GamePeer::Hex(std::string("\x00\xffz", 3)));
}

TEST(GamePeer, EchoesFramesAndSendsOnCommand)
{
    GamePeer peer;
    ASSERT_TRUE(peer.Ok()) << peer.Failure();
    LoopbackClient client(peer.Port());
    ASSERT_TRUE(client.Ok());
    EXPECT_EQ("ok 1", peer.Command("wait 1"));
    const std::string frame = GamePeer::Frame(std::string("a\0b", 3));
    // In two writes: the peer echoes the frame once it is whole.
    ASSERT_TRUE(client.Send(frame.substr(0, 5)));
    ASSERT_TRUE(client.Send(frame.substr(5)));
    EXPECT_EQ(frame, client.Read(frame.size()));
    EXPECT_EQ("ok " + GamePeer::Hex(frame), peer.Command("received 1"));

    EXPECT_EQ("ok", peer.Command("size 1 0xFFFFFFF8"));
    EXPECT_EQ(std::string("\xff\xff\xff\xff\xff\xff\xff\xf8", 8), client.Read(8));
    EXPECT_EQ("ok", peer.Command("size 1 2"));
    EXPECT_EQ(std::string("\xff\xff\xff\xff\x00\x00\x00\x02\x00\x00", 10), client.Read(10));
    EXPECT_EQ("ok", peer.Command("badhash 1 61"));
    std::string bad = GamePeer::Frame("a");
    bad.back() = static_cast<char>(bad.back() ^ 1);
    EXPECT_EQ(bad + GamePeer::Frame("a"), client.Read(2 * bad.size()));
    EXPECT_EQ("ok", peer.Command("text 1 two words"));
    EXPECT_EQ(std::string("two words\0", 10), client.Read(10));
    EXPECT_EQ("ok", peer.Command("reset 1"));
    int error = 0;
    client.ReadToEnd(&error);
    EXPECT_EQ(ECONNRESET, error);
    EXPECT_EQ("error no connection 2", peer.Command("close 2"));
}
