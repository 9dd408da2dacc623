/*
 * Checks hashing, key derivation, encryption and text conversions against fixed expected values,
 * mostly as tables of input and output. Bytes are compared as lower-case hex: Hex turns a test
 * string into bytes and HexOf turns results back, so the hex functions underlie many of the other
 * checks. Conversions that can be undone are run in both directions, and malformed input must give
 * an empty result rather than a partial one.
 */
#include "platform/data/crypto.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::string_literals;

namespace {
// Calling value() on an empty result throws, so a mistyped hex string fails the test instead of
// passing on as empty input.
Crypto::Bytes Hex(std::string_view hex) {
  return Crypto::FromHex(hex).value();
}
std::string HexOf(Crypto::ByteView bytes) {
  return Crypto::ToHex(bytes);
}
}  // namespace

TEST(Crypto, Md5MatchesRfc1321) {
  // The empty text makes a block of padding alone, and the 80-byte text is longer than one 64-byte
  // MD5 block, so both ends of the block handling are covered.
  const std::pair<std::string, std::string> cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const auto& [text, digest] : cases) {
    EXPECT_EQ(HexOf(Crypto::Md5(Crypto::AsBytes(text))), digest) << text;
  }
}

TEST(Crypto, Pbkdf2HmacSha1MatchesRfc6070) {
  struct Case {
    std::string password, salt;
    int iterations;
    std::string derived;
  };
  // Expected lengths differ on purpose, since SHA-1 yields 20 bytes a round: 50 hex digits ask for
  // 25 bytes and so need a second block cut short, while 32 digits ask for 16, less than one
  // block. The s suffix keeps the zero bytes inside the password and salt, which a plain literal
  // would end at.
  const Case cases[] = {
      {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {"pass\0word"s, "sa\0lt"s, 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
      // A 13-byte salt, below what SP 800-132 asks for, as the save format uses (openssl kdf).
      {"68849520e7cb551715bb507436ec46051877364931", "GrenadierSalt", 1000,
       "1cde455751fc4937846b11e56afbfdc6e2082e5e5b6c0343b98675df1f82798a"
       "1a72c3a1e23045b55974be762d82c2c7"},
  };
  for (const auto& c : cases) {
    // Two hex digits stand for one byte, so half the length of the expected text is the number of
    // bytes to derive.
    auto derived = Crypto::Pbkdf2HmacSha1(Crypto::AsBytes(c.password), Crypto::AsBytes(c.salt),
                                          c.iterations, c.derived.size() / 2);
    ASSERT_TRUE(derived) << c.password;
    EXPECT_EQ(HexOf(*derived), c.derived) << c.password;
  }
  // An iteration count of zero is refused, not treated as one.
  EXPECT_FALSE(Crypto::Pbkdf2HmacSha1(Crypto::AsBytes("p"), Crypto::AsBytes("s"), 0, 16));
}

TEST(Crypto, AesCbcEncryptsWithPkcs7AndRejectsBadCipherText) {
  // SP 800-38A F.2.5 key, IV and first block; the second block is the PKCS#7 padding block
  // (openssl enc -aes-256-cbc).
  Crypto::Aes256Cbc aes(Hex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"),
                        Hex("000102030405060708090a0b0c0d0e0f"));
  ASSERT_TRUE(aes.Valid());
  // Padding is added even when the text fills its blocks: 16 bytes of plain text become 32 of
  // cipher text, and empty text becomes one block of 16.
  const std::pair<std::string, std::string> cases[] = {
      {"6bc1bee22e409f96e93d7e117393172a",
       "f58c4c04d6e5f1ba779eabfb5f7bfbd6485a5c81519cf378fa36d42b8547edc0"},
      {"", "7e9248e5d829ca7593f0c549db2f5b8c"},
  };
  for (const auto& [plain, cipher] : cases) {
    EXPECT_EQ(HexOf(aes.Encrypt(Hex(plain))), cipher);
    // The same object decrypts right after encrypting, so Encrypt must leave no chaining state
    // behind; each direction starts again from the IV given at construction.
    auto back = aes.Decrypt(Hex(cipher));
    ASSERT_TRUE(back);
    EXPECT_EQ(HexOf(*back), plain);
  }

  // The first entry is the good cipher text without its padding block. It decrypts to a block
  // ending in 0x2a, or 42, which is no valid padding length since those run from 1 to 16. Empty
  // input is refused too, because even an empty text encrypts to one block.
  const std::pair<const char*, std::string> bad[] = {
      {"no padding at all", "f58c4c04d6e5f1ba779eabfb5f7bfbd6"},
      {"damaged last block", "f58c4c04d6e5f1ba779eabfb5f7bfbd6485a5c81519cf378fa36d42b8547edc1"},
      {"empty", ""},
      {"not whole blocks", "f58c4c04d6e5f1ba779eabfb5f7bfb"},
      {"a byte too many", "f58c4c04d6e5f1ba779eabfb5f7bfbd6485a5c81519cf378fa36d42b8547edc000"},
  };
  for (const auto& [what, cipher] : bad)
    EXPECT_FALSE(aes.Decrypt(Hex(cipher))) << what;

  Crypto::Aes256Cbc shortKey(Hex("00112233"), Hex("000102030405060708090a0b0c0d0e0f"));
  EXPECT_FALSE(shortKey.Valid());
  // Encrypt has no separate error result, so an empty one means failure. It can't be mistaken for
  // success, as padding makes real cipher text at least 16 bytes long.
  EXPECT_TRUE(shortKey.Encrypt(Hex("00")).empty());
  // This cipher text decrypts under the good key above, so the refusal comes from the key's length
  // and not from the data.
  EXPECT_FALSE(shortKey.Decrypt(Hex(cases[0].second)));
}

TEST(Crypto, Base64MatchesRfc4648AndRejectsMalformedText) {
  // Lengths of one to six bytes go through each padding form twice. The bytes fb ff bf split into
  // the six-bit values 62, 63, 62, 63, which reach the last two signs of the alphabet, + and /.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xfb\xff\xbf"s, "+/+/"},
      {"\0\0"s, "AAA="},
  };
  for (const auto& [plain, text] : cases) {
    EXPECT_EQ(Crypto::Base64Encode(Crypto::AsBytes(plain)), text);
    auto back = Crypto::Base64Decode(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(std::string(back->begin(), back->end()), plain);
  }
  // Decoding is strict: padding must be present and stand at the very end, whitespace is not
  // skipped, and the URL-safe signs - and _ are refused.
  for (const char* text : {"Zg=", "Zg", "Z===", "====", "Zm9v\n", " Zm9v", "Zm=v", "Zm9-", "Zm9_",
                           "Zg==Zg==", "Zm9v====", "Zm\09v"}) {
    EXPECT_FALSE(Crypto::Base64Decode(text)) << text;
  }
}

TEST(Crypto, Utf8AndUtf16ConvertBothWays) {
  // The samples sit at the edges of the encoded lengths of one to four bytes. For U+1F600, taking
  // off 0x10000 leaves 0xF600; its upper ten bits 0x3D give d83d and its lower ten bits 0x200 give
  // de00.
  const std::pair<std::string, std::u16string> cases[] = {
      {"", u""},
      {"A", u"A"},
      {"\xc3\xa9", u"\u00e9"},
      {"\xe2\x82\xac", u"\u20ac"},
      {"\xef\xbf\xbf", u"\uffff"},
      {"\xf0\x9f\x98\x80", u"\xd83d\xde00"},  // U+1F600, a surrogate pair
      {"\xf4\x8f\xbf\xbf", u"\xdbff\xdfff"},  // U+10FFFF, the last code point
      {"a\0b"s, u"a\0b"s},
  };
  for (const auto& [utf8, utf16] : cases) {
    EXPECT_EQ(Crypto::Utf8ToUtf16(utf8), utf16) << utf8;
    EXPECT_EQ(Crypto::Utf16ToUtf8(utf16), utf8) << utf8;
  }
  // In order: a stray continuation byte, three overlong spellings of '/', two cut-off sequences, a
  // wrong second byte, an encoded surrogate, U+110000 just past the last code point, and two bytes
  // that can't start a sequence.
  for (const std::string bad :
       {"\x80", "\xc0\xaf", "\xe0\x80\xaf", "\xf0\x80\x80\xaf", "\xc3", "\xe2\x82", "\xc3\x28",
        "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xff"}) {
    EXPECT_FALSE(Crypto::Utf8ToUtf16(bad)) << Crypto::ToHex(Crypto::AsBytes(bad));
  }
  // The literal is split before the A because a hex escape takes in every hex digit that follows,
  // and A is one. The last entry is a valid pair in the wrong order.
  for (const std::u16string& bad : {u"\xd800"s, u"\xdc00"s,
                                    u"\xd83d"
                                    u"A"s,
                                    u"A\xd83d"s, u"\xde00\xd83d"s}) {
    EXPECT_FALSE(Crypto::Utf16ToUtf8(bad));
  }

  // Unpaired surrogates survive a round trip through generalised UTF-8 when asked for.
  std::u16string lone =
      u"\xd800"
      u"A\xdfff\xd83d\xde00"s;
  auto wtf8 = Crypto::Utf16ToUtf8(lone, true);
  ASSERT_TRUE(wtf8);
  // Only the unpaired units take the three-byte form, d800 as ed a0 80 and dfff as ed bf bf. The
  // proper pair at the end is still joined into one four-byte sequence.
  EXPECT_EQ(*wtf8,
            "\xed\xa0\x80"
            "A\xed\xbf\xbf\xf0\x9f\x98\x80");
  EXPECT_EQ(Crypto::Utf8ToUtf16(*wtf8, true), lone);
  // Without the flag the same bytes are refused, so text written leniently must be read leniently
  // as well.
  EXPECT_FALSE(Crypto::Utf8ToUtf16(*wtf8));
}

TEST(Crypto, Utf16LittleEndianBytes) {
  std::u16string text = u"A\u20ac\xd83d\xde00";
  Crypto::Bytes bytes = Crypto::Utf16ToLeBytes(text);
  // Each unit puts its low byte first: 20ac becomes ac 20, and the pair d83d de00 becomes 3d d8 00
  // de.
  EXPECT_EQ(HexOf(bytes), "4100ac203dd800de");
  EXPECT_EQ(Crypto::LeBytesToUtf16(bytes), text);
  // Three bytes leave half a unit over, which is refused rather than dropped.
  EXPECT_FALSE(Crypto::LeBytesToUtf16(Hex("410000")));
  EXPECT_EQ(Crypto::FromHex("0aFf"), Crypto::Bytes({0x0a, 0xff}));
  EXPECT_FALSE(Crypto::FromHex("0a0"));
  EXPECT_FALSE(Crypto::FromHex("0g"));
}
