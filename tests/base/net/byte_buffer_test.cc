/*
 * Checks the buffer's byte order, growth and trimming at both ends through what it reads back.
 */
#include "base/net/byte_buffer.h"

#include <gtest/gtest.h>

namespace base {
namespace {

TEST(ByteBufferTest, IsBigEndianAndReadsAllOrNothing) {
  ByteBuffer buffer;
  buffer.WriteUInt8(0x81);
  buffer.WriteUInt16(0x8203);
  buffer.WriteUInt32(0x84050687);
  buffer.WriteString("xyz");
  EXPECT_EQ(buffer.View(), "\x81\x82\x03\x84\x05\x06\x87xyz");

  uint8_t one = 0;
  uint16_t two = 0;
  uint32_t four = 0;
  ASSERT_TRUE(buffer.ReadUInt8(&one) && buffer.ReadUInt16(&two) && buffer.ReadUInt32(&four));
  std::string text = "w";
  // Only xyz is left. A failed read takes nothing, so the same three bytes can still be read, and
  // they are appended to the w.
  EXPECT_FALSE(buffer.ReadUInt32(&four));
  EXPECT_FALSE(buffer.ReadString(&text, 4));
  EXPECT_TRUE(buffer.ReadString(&text, 3));
  EXPECT_EQ(one, 0x81);
  EXPECT_EQ(two, 0x8203);
  EXPECT_EQ(four, 0x84050687);
  EXPECT_EQ(text, "wxyz");
}

TEST(ByteBufferTest, GrowsByAHalfUnlessCompactingSuffices) {
  ByteBuffer growing;
  growing.WriteString(std::string(4096, 'a'));
  EXPECT_EQ(growing.Capacity(), 4096u);
  growing.WriteUInt8('b');
  // 4096 and its half make 6144.
  EXPECT_EQ(growing.Capacity(), 6144u);

  ByteBuffer compacting;
  compacting.WriteString(std::string(3000, 'a') + std::string(1000, 'b'));
  std::string read;
  compacting.ReadString(&read, 3000);
  compacting.WriteString(std::string(200, 'c'));
  // The 3000 bytes already read make way: 1000 unread and 200 new ones need just 1200.
  EXPECT_EQ(compacting.Capacity(), 1200u);
  EXPECT_EQ(compacting.View(), std::string(1000, 'b') + std::string(200, 'c'));
}

TEST(ByteBufferTest, DropsBytesFromEitherEnd) {
  ByteBuffer buffer("abcdefg");
  uint8_t first = 0;
  buffer.ReadUInt8(&first);
  // Six bytes are left after the read, so dropping 7 is refused as a whole.
  buffer.Shift(7);
  EXPECT_EQ(buffer.View(), "bcdefg");
  buffer.Shift(2);
  EXPECT_EQ(buffer.View(), "defg");
  EXPECT_EQ(buffer.Capacity(), 7u);
  buffer.Resize(2);
  EXPECT_EQ(buffer.View(), "de");
  buffer.Reset();
  EXPECT_EQ(buffer.Length(), 0u);
}

}  // namespace
}  // namespace base
