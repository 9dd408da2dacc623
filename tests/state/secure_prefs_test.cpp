/*
 * Pins how CPlayerPrefs turns typed values into entries of the PlayerPrefs store beneath it, and
 * what it does with entries it cannot read. A value becomes text, may be masked, is encrypted
 * under a cipher derived from its key, and lands as Base64; doubles skip masking and encryption.
 * Tests write through one layer and inspect or damage the other, often reopening the store or
 * dropping cached ciphers to stand for a later run. The switches and the salt are shared static
 * state, so the fixture resets them around each test.
 */
#include "state/secure_prefs.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/data/crypto.h"
#include "platform/data/prefs_store.h"
#include "platform/data/prefs_test_support.h"

using namespace std::string_literals;

namespace {
// Runs each test with encryption on, masking off, the salt from the settings and no cached cipher.
class SecurePrefsTest : public prefs_test::PrefsTest {
 protected:
  void SetUp() override {
    PrefsTest::SetUp();
    RestoreSwitches();
  }
  // Restoring here as well keeps a changed salt or switch from reaching tests of other fixtures in
  // the same process.
  void TearDown() override {
    RestoreSwitches();
    PrefsTest::TearDown();
  }
  static void RestoreSwitches() {
    CPlayerPrefs::useRijndael(true);
    CPlayerPrefs::useXor(false);
    CPlayerPrefs::setSalt(static_cast<int32_t>(Settings::GetInt("prefs.salt")));
    CPlayerPrefs::ResetCachesForTesting();
  }
  // The engine entry's content, as stored.
  static std::string Content(const std::string& key) { return PlayerPrefs::GetString(key); }
};

// Encrypts raw UTF-16LE bytes the way the store does, to plant entries that decrypt to something
// the store would never write.
std::string ForgeEntry(const std::string& key, const Crypto::Bytes& plain) {
  // The password is the MD5 digest's hex text, not its 16 raw bytes. For key "bad" and salt
  // 1877364931 the digest is taken over "bad1877364931".
  const std::string salted = key + std::to_string(Settings::GetInt("prefs.salt"));
  const std::string password = Crypto::ToHex(Crypto::Md5(Crypto::AsBytes(salted)));
  auto salt = Crypto::FromHex(Settings::GetString("prefs.pbkdf2_salt")).value();
  // One derivation of 48 bytes supplies both the 32-byte AES-256 key and the 16-byte IV. Nothing
  // random enters, so the same key name and text give the same entry.
  auto derived = Crypto::Pbkdf2HmacSha1(Crypto::AsBytes(password), salt, 1000, 48).value();
  // The view points into derived, which must stay alive while the view is used.
  Crypto::ByteView view(derived);
  Crypto::Aes256Cbc aes(view.first(32), view.subspan(32));
  return Crypto::Base64Encode(aes.Encrypt(plain));
}
}  // namespace

// Entry contents computed once outside the game (Python hashlib + cryptography, checked against
// the openssl command line) from the shipped salts: prefs.salt 1877364931 and prefs.pbkdf2_salt
// "GrenadierSalt". They pin the save format: a change here breaks every player's save. Each
// entry's password is the MD5 hex of the key's text and the salt's ("coins1877364931" gives
// 1355cc0d8dfb1e27a782cc019c280fd3), so other readers of the format open these entries too.
TEST_F(SecurePrefsTest, EntriesMatchTheSaveFormat) {
  // The expected contents hold for these two settings alone, so a changed setting stops the test
  // here with a clear cause.
  ASSERT_EQ(Settings::GetInt("prefs.salt"), 1877364931);
  ASSERT_EQ(Settings::GetString("prefs.pbkdf2_salt"), "4772656e616469657253616c74");
  // Reading back is kept apart from writing so that it can run after the store has been reopened.
  struct Case {
    std::string key;
    std::function<void()> write;
    std::function<bool()> readsBack;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"coins", [] { CPlayerPrefs::SetInt("coins", 3000); },
       [] { return CPlayerPrefs::GetInt("coins", 0) == 3000; }, "204hokC5yl120A9CrQrsvw=="},
      {"coins_b", [] { CPlayerPrefs::SetInt("coins_b", 3000); },
       [] { return CPlayerPrefs::GetInt("coins_b", 0) == 3000; }, "/IwSwMot1TdEzyiGwEI0TQ=="},
      {"hight_score12", [] { CPlayerPrefs::SetInt("hight_score12", -1); },
       [] { return CPlayerPrefs::GetInt("hight_score12", 0) == -1; }, "B6WoAUYHYcQmKbzcBFfuzw=="},
      {"how_to_play", [] { CPlayerPrefs::SetBool("how_to_play", false); },
       [] { return !CPlayerPrefs::GetBool("how_to_play", true); }, "9svhBn8WOa1Mr4muDmbfVA=="},
      {"volume", [] { CPlayerPrefs::SetFloat("volume", 0.1f); },
       [] { return CPlayerPrefs::GetFloat("volume", 0) == 0.1f; }, "2hCo6qG++i2rnQT2/H5T4g=="},
      {"big", [] { CPlayerPrefs::SetLong("big", std::numeric_limits<int64_t>::min()); },
       [] { return CPlayerPrefs::GetLong("big", 0) == std::numeric_limits<int64_t>::min(); },
       "bJbT4e8eN7VJ+EmffkIPwJAkakc8CAKbnWjVplwTJc9dNwV2e/F1RBDrJBRLHvo4"},
      {"player_name", [] { CPlayerPrefs::SetString("player_name", "Tiếng Việt 😀"); },
       [] { return CPlayerPrefs::GetString("player_name") == "Tiếng Việt 😀"; },
       "hDzkfo7RU6F05Rorp2VEHxzFRcJT5KCCGO6w/18pwJE="},
  };
  // Numbers are encrypted as their decimal text, hence the String type. In UTF-16, "3000" takes 8
  // bytes and fits one 16-byte block, 24 Base64 characters; the lowest int64 has 20 characters, 40
  // bytes, and needs three blocks, 64 characters.
  for (const auto& c : cases) {
    c.write();
    EXPECT_EQ(PlayerPrefs::GetType(c.key), PrefType::String) << c.key;
    EXPECT_EQ(Content(c.key), c.content) << c.key;
  }
  // As a later run reads them: from disk, with no cipher derived yet.
  Reopen();
  CPlayerPrefs::ResetCachesForTesting();
  for (const auto& c : cases)
    EXPECT_TRUE(c.readsBack()) << c.key;
}

// Ciphers derived on workers before they are needed are the very ciphers: the same entries are
// written and read, whether a key was derived ahead once, twice or never used.
TEST_F(SecurePrefsTest, CiphersDerivedAheadWriteAndReadTheSameEntries) {
  // The repeated "coins", within one call and again in the next, must neither fail nor change the
  // cipher.
  CPlayerPrefs::DeriveAhead({"coins", "hight_score12", "coins", "never_written"});
  CPlayerPrefs::DeriveAhead({"coins"});
  CPlayerPrefs::AwaitAheadForTesting();
  // Taken after the workers have finished, so a write that missed its prepared cipher and derived
  // one on this thread would raise the count.
  const int64_t derivedHere = CPlayerPrefs::DerivationsOnCaller();
  CPlayerPrefs::SetInt("coins", 3000);
  CPlayerPrefs::SetInt("hight_score12", -1);
  EXPECT_EQ(CPlayerPrefs::DerivationsOnCaller(), derivedHere) << "the workers' ciphers were used";
  EXPECT_EQ(Content("coins"), "204hokC5yl120A9CrQrsvw==");
  EXPECT_EQ(Content("hight_score12"), "B6WoAUYHYcQmKbzcBFfuzw==");
  // Preparing a cipher must not create an entry.
  EXPECT_FALSE(PlayerPrefs::HasKey("never_written"));
  // As a later run reads them: from disk, the ciphers derived ahead again.
  Reopen();
  CPlayerPrefs::ResetCachesForTesting();
  // There is no wait this time: the reads must be right whether or not the workers have finished.
  CPlayerPrefs::DeriveAhead({"coins", "hight_score12"});
  EXPECT_EQ(CPlayerPrefs::GetInt("coins"), 3000);
  EXPECT_EQ(CPlayerPrefs::GetInt("hight_score12"), -1);
}

// Each type's getter is asked for a key that does not exist. The caller's default must come back,
// or 0 and the empty string where none is given, and the key must still be missing afterwards.
TEST_F(SecurePrefsTest, ReadsOfMissingKeysGiveTheDefaultAndCreateNothing) {
  EXPECT_EQ(CPlayerPrefs::GetInt("coins", 3000), 3000);
  EXPECT_EQ(CPlayerPrefs::GetInt("coins"), 0);
  EXPECT_EQ(CPlayerPrefs::GetString("name", "x"), "x");
  EXPECT_EQ(CPlayerPrefs::GetString("name"), "");
  EXPECT_EQ(CPlayerPrefs::GetLong("long", -9), -9);
  EXPECT_EQ(CPlayerPrefs::GetFloat("float", 0.5f), 0.5f);
  EXPECT_TRUE(CPlayerPrefs::GetBool("bool", true));
  EXPECT_EQ(CPlayerPrefs::GetDouble("double", 2.5), 2.5);
  for (const char* key : {"coins", "name", "long", "float", "bool", "double"}) {
    EXPECT_FALSE(CPlayerPrefs::HasKey(key)) << key;
  }
  // The reopened store shows that no default reached the disk either.
  Reopen();
  EXPECT_FALSE(PlayerPrefs::HasKey("coins"));
}

TEST_F(SecurePrefsTest, BoolsAreIntsAndOnlyOneIsTrue) {
  CPlayerPrefs::SetBool("flag", true);
  EXPECT_EQ(CPlayerPrefs::GetInt("flag"), 1);
  // A stored 2 reads as false although the default is true: an existing entry wins over the
  // default, and 1 is the one value that means true.
  CPlayerPrefs::SetInt("flag", 2);
  EXPECT_FALSE(CPlayerPrefs::GetBool("flag", true));
  CPlayerPrefs::SetInt("flag", 1);
  EXPECT_TRUE(CPlayerPrefs::GetBool("flag", false));
  CPlayerPrefs::SetBool("flag", false);
  // False is a stored 0 and not a missing entry, so the default 5 is not used.
  EXPECT_EQ(CPlayerPrefs::GetInt("flag", 5), 0);
}

TEST_F(SecurePrefsTest, ContentDependsOnKeyAndTextOnly) {
  // The int 5 and the text "5" give the same entry, so the type is not recorded and a reader must
  // know which getter to use.
  CPlayerPrefs::SetInt("k", 5);
  std::string asInt = Content("k");
  CPlayerPrefs::SetString("k", "5");
  EXPECT_EQ(Content("k"), asInt);
  EXPECT_EQ(CPlayerPrefs::GetString("k"), "5");

  CPlayerPrefs::SetInt("k", 7);
  std::string first = Content("k");
  // Writing the same value again must give the same content; a random IV would break this.
  CPlayerPrefs::SetInt("k", 7);
  EXPECT_EQ(Content("k"), first);
  CPlayerPrefs::SetInt("other", 7);
  // The key name is part of the password, so another key encrypts 7 differently.
  EXPECT_NE(Content("other"), first);
}

TEST_F(SecurePrefsTest, LongsAndStringsRoundTrip) {
  // The default 3 used below is not among these values, so a failed read cannot pass for a good
  // one.
  const int64_t longs[] = {0, -1, std::numeric_limits<int64_t>::max(),
                           std::numeric_limits<int64_t>::min()};
  for (int64_t v : longs) {
    CPlayerPrefs::SetLong("long", v);
    EXPECT_EQ(CPlayerPrefs::GetLong("long", 3), v);
  }
  // The s suffix keeps the zero character: "a\0b"s has three characters, while a plain literal
  // would end after "a". The empty text must come back as itself and not as the default.
  for (const std::string& s : {""s, "1.0"s, "a\0b"s, "日本語 ✓ 😀"s, std::string(1000, 'z')}) {
    CPlayerPrefs::SetString("text", s);
    EXPECT_EQ(CPlayerPrefs::GetString("text", "default"), s);
  }
}

// Floats are written in the general format players' saves already hold: the shortest text that
// reads back to the same float, plain digits while the exponent allows, "." in every locale.
TEST_F(SecurePrefsTest, FloatsAreStoredAsShortestGeneralText) {
  // Exponents start at 1E-05 and 1E+09, while 0.0001 and 100000000 keep plain digits. The literal
  // 123456789 has no exact float; the nearest is 123456792, and 123456790 is the shortest text
  // that leads back to it.
  const std::pair<float, const char*> cases[] = {
      {0.1f, "0.1"},
      {0.3f, "0.3"},
      {2.5f, "2.5"},
      {1.0f / 3, "0.33333334"},
      {100.0f, "100"},
      {-60.0f, "-60"},
      {0.0001f, "0.0001"},
      {0.00012345f, "0.00012345"},
      {1e-05f, "1E-05"},
      {-1.5e-05f, "-1.5E-05"},
      {16777216.0f, "16777216"},
      {123456789.0f, "123456790"},
      {1e8f, "100000000"},
      {1e9f, "1E+09"},
      {std::numeric_limits<float>::max(), "3.4028235E+38"},
      {std::numeric_limits<float>::min(), "1.1754944E-38"},
      {std::numeric_limits<float>::denorm_min(), "1E-45"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {std::numeric_limits<float>::infinity(), "Infinity"},
      {-std::numeric_limits<float>::infinity(), "-Infinity"},
  };
  for (const auto& [value, text] : cases) {
    CPlayerPrefs::SetFloat("float", value);
    EXPECT_EQ(CPlayerPrefs::GetString("float"), text);
    float back = CPlayerPrefs::GetFloat("float", 42);
    // The bits are compared because == takes -0 and 0 as equal and would miss a lost sign.
    EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(value)) << text;
  }
  CPlayerPrefs::SetFloat("float", std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(CPlayerPrefs::GetString("float"), "NaN");
  // NaN is unequal even to itself, so this asks for the kind of value and leaves its bits open.
  EXPECT_TRUE(std::isnan(CPlayerPrefs::GetFloat("float", 42)));
}

TEST_F(SecurePrefsTest, DoublesAreExactReadableAndNeverEncrypted) {
  // The switch to an exponent does not follow size alone: 1e15 is written as 1E+15, while the
  // larger 1234567890123456 keeps its digits. The sum 0.1 + 0.2 needs 17 digits to differ from
  // 0.3.
  const std::pair<double, const char*> cases[] = {
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1700000000.125, "1700000000.125"},
      {0.0001, "0.0001"},
      {1e-05, "1E-05"},
      {1e14, "100000000000000"},
      {1e15, "1E+15"},
      {1234567890123456.0, "1234567890123456"},
      {123456789012345680.0, "1.2345678901234568E+17"},
      {std::numeric_limits<double>::max(), "1.7976931348623157E+308"},
      {std::numeric_limits<double>::denorm_min(), "5E-324"},
      {-0.0, "-0"},
      {-2.0, "-2"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(CPlayerPrefs::DoubleToString(value), text);
    double back = CPlayerPrefs::StringToDouble(text);
    EXPECT_EQ(std::bit_cast<uint64_t>(back), std::bit_cast<uint64_t>(value)) << text;
  }
  // The bare conversion has no way to report failure: empty and unreadable text both give 0.
  EXPECT_EQ(CPlayerPrefs::StringToDouble(""), 0.0);
  EXPECT_EQ(CPlayerPrefs::StringToDouble("abc"), 0.0);

  // Masking never touches doubles either.
  CPlayerPrefs::useXor(true);
  // Encryption is on as well, and the entry must still be the bare text "0.1".
  CPlayerPrefs::SetDouble("ask_rate_time", 0.1);
  EXPECT_TRUE(CPlayerPrefs::HasKey("ask_rate_time"));
  EXPECT_EQ(Content("ask_rate_time"), "0.1");
  EXPECT_EQ(CPlayerPrefs::GetDouble("ask_rate_time", 5), 0.1);
  // An entry that exists but is empty reads as 0, not as the caller's 5. Text that is no number,
  // such as "zz" in the foreign entries below, does give the default.
  PlayerPrefs::SetString("ask_rate_time", "");
  EXPECT_EQ(CPlayerPrefs::GetDouble("ask_rate_time", 5), 0.0);
}

TEST_F(SecurePrefsTest, DeleteAllAlsoRemovesPlainEntries) {
  CPlayerPrefs::SetInt("coins", 10);
  // These two go straight to the engine store, past encryption, as other code may do.
  PlayerPrefs::SetInt("CanShowAds", 1);
  PlayerPrefs::SetString("locale", "vi");
  // Saving first puts the entries on disk, so the deletion has to remove them there and not just
  // from memory.
  CPlayerPrefs::Save();
  CPlayerPrefs::DeleteAll();
  CPlayerPrefs::Save();
  Reopen();
  for (const char* key : {"coins", "CanShowAds", "locale"})
    EXPECT_FALSE(PlayerPrefs::HasKey(key));
  EXPECT_EQ(CPlayerPrefs::GetInt("coins", 3000), 3000);
}

// With encryption off, an int keeps the engine's own Int type, while a float is still stored as
// text. Code that reads entries directly must therefore expect a different type for ints in each
// mode.
TEST_F(SecurePrefsTest, WithoutEncryptionIntsAreEngineIntsAndTextIsPlain) {
  CPlayerPrefs::useRijndael(false);
  CPlayerPrefs::SetInt("n", -5);
  EXPECT_EQ(PlayerPrefs::GetType("n"), PrefType::Int);
  EXPECT_EQ(PlayerPrefs::GetInt("n"), -5);
  CPlayerPrefs::SetFloat("f", 0.1f);
  EXPECT_EQ(Content("f"), "0.1");
  EXPECT_EQ(CPlayerPrefs::GetFloat("f"), 0.1f);
  EXPECT_EQ(CPlayerPrefs::GetInt("n"), -5);
}

// Operands worked out by hand: with salt 0 the key "a" gives x = 97, p = 97 & 194 = 64, so 1 is
// stored as (1 + 64) ^ 97 = 32 and 'A' as (65 + 64) ^ 97 = 0xE0. With salt 2^31 - 1, x wraps to
// 0x80000060 and p is 0x40. The encrypted contents come from the same outside tool as above.
TEST_F(SecurePrefsTest, MaskingMatchesHandWorkedValues) {
  // Masking adds p and then XORs with x; reading XORs first and then subtracts p. The order
  // matters, since the two steps do not commute.
  CPlayerPrefs::useXor(true);
  CPlayerPrefs::setSalt(0);
  CPlayerPrefs::SetInt("a", 1);
  EXPECT_EQ(Content("a"), "WpaEKrHlHQ11qu0KXWca6Q==");
  EXPECT_EQ(CPlayerPrefs::GetInt("a"), 1);
  CPlayerPrefs::SetString("a", "A");
  EXPECT_EQ(Content("a"), "GbOkGHBP/k9FDPqfRGt1kg==");
  EXPECT_EQ(CPlayerPrefs::GetString("a"), "A");

  CPlayerPrefs::useRijndael(false);
  CPlayerPrefs::SetInt("a", 1);
  // With encryption off the masked number itself is visible in the store.
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 32);
  CPlayerPrefs::SetString("a", "A");
  // The masked character 0xE0 is stored as the UTF-8 text of U+00E0, not as a single raw byte.
  EXPECT_EQ(Content("a"), "\u00e0");
  CPlayerPrefs::setSalt(std::numeric_limits<int32_t>::max());
  CPlayerPrefs::SetInt("a", std::numeric_limits<int32_t>::max());
  // The addition wraps: 0x7FFFFFFF + 0x40 = 0x8000003F, and XOR with 0x80000060 leaves 0x5F = 95.
  // Reading goes back through 0x8000003F and subtracts 0x40, so both directions need 32-bit
  // wraparound.
  EXPECT_EQ(PlayerPrefs::GetInt("a"), 95);
  EXPECT_EQ(CPlayerPrefs::GetInt("a"), std::numeric_limits<int32_t>::max());
}

TEST_F(SecurePrefsTest, MaskedValuesRoundTripInBothModes) {
  // The two limits make the arithmetic overflow, and the round trip must survive it.
  const int32_t ints[] = {
      0, 1, -1, -123456, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
  // With salt 0x12345678 under key "a", U+8496 and U+8A49 mask to the unpaired surrogates
  // 0xDFFF and 0xD800.
  const std::string texts[] = {"", "héllo", "日本語", "😀", "\u8496\u8a49", "-42"};
  for (bool encrypted : {true, false}) {
    CPlayerPrefs::useRijndael(encrypted);
    CPlayerPrefs::setSalt(0x12345678);
    for (const char* key : {"a", "ключ", "booster_2"}) {
      SCOPED_TRACE(std::string(key) + (encrypted ? " encrypted" : " plain"));
      for (int32_t v : ints) {
        // The same value is written first without the mask and then with it, so a mask that
        // changes nothing cannot pass on the round trip alone.
        CPlayerPrefs::useXor(false);
        CPlayerPrefs::SetInt(key, v);
        // In plain mode an int is an engine Int entry without text content, so its number is
        // compared instead.
        std::string unmasked = encrypted ? Content(key) : std::to_string(PlayerPrefs::GetInt(key));
        CPlayerPrefs::useXor(true);
        CPlayerPrefs::SetInt(key, v);
        std::string masked = encrypted ? Content(key) : std::to_string(PlayerPrefs::GetInt(key));
        EXPECT_NE(masked, unmasked) << v;
        EXPECT_EQ(CPlayerPrefs::GetInt(key, 99), v);
      }
      // Text is masked by UTF-16 unit. Under key "a" the low halves of x and p are 0x56D9 and
      // 0x0490, so 0x8496 becomes 0x8926 ^ 0x56D9 = 0xDFFF. Half a surrogate pair has to survive
      // storage, even in plain mode.
      for (const auto& t : texts) {
        CPlayerPrefs::useXor(false);
        CPlayerPrefs::SetString(key, t);
        std::string unmasked = Content(key);
        CPlayerPrefs::useXor(true);
        CPlayerPrefs::SetString(key, t);
        // Empty text has no units to mask, so its content may equal the unmasked one; the round
        // trip is still checked.
        if (!t.empty()) {
          EXPECT_NE(Content(key), unmasked) << t;
        }
        EXPECT_EQ(CPlayerPrefs::GetString(key, "default"), t);
      }
      // Masking is still on from the loop above, so floats and bools are checked with it too.
      CPlayerPrefs::SetFloat(key, -0.25f);
      EXPECT_EQ(CPlayerPrefs::GetFloat(key), -0.25f);
      CPlayerPrefs::SetBool(key, true);
      EXPECT_TRUE(CPlayerPrefs::GetBool(key, false));
    }
  }
}

// Entries this store did not write read as the caller's default, with one warning naming the key;
// writing the key again makes it readable.
TEST_F(SecurePrefsTest, ForeignEntriesReadAsDefaultsAndAreLoggedOnce) {
  // One way to spoil the entry, and a read that must give the caller's default.
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::function<bool()> readsDefault;
  };
  // The bytes are captured by value because the returned function runs later, when the argument is
  // gone. The forged cases decrypt well but hold no valid UTF-16: a single byte 0x41, and the
  // bytes 00 d8, which are the lone surrogate 0xD800.
  auto forged = [](Crypto::Bytes plain) {
    return [plain] { PlayerPrefs::SetString("bad", ForgeEntry("bad", plain)); };
  };
  const std::vector<Case> cases = {
      {"not Base64", [] { PlayerPrefs::SetString("bad", "@@@@"); },
       [] { return CPlayerPrefs::GetInt("bad", 7) == 7; }},
      {"another key's cipher text",
       [] { PlayerPrefs::SetString("bad", "204hokC5yl120A9CrQrsvw=="); },
       [] { return CPlayerPrefs::GetInt("bad", 7) == 7; }},
      {"not whole blocks", [] { PlayerPrefs::SetString("bad", "204hokC5yl120A9C"); },
       [] { return CPlayerPrefs::GetString("bad", "d") == "d"; }},
      {"plain text", [] { PlayerPrefs::SetString("bad", "3000"); },
       [] { return CPlayerPrefs::GetInt("bad", 7) == 7; }},
      {"text that is no int", [] { CPlayerPrefs::SetString("bad", "abc"); },
       [] { return CPlayerPrefs::GetInt("bad", 7) == 7; }},
      {"int out of range", [] { CPlayerPrefs::SetString("bad", "2147483648"); },
       [] { return CPlayerPrefs::GetInt("bad", 7) == 7; }},
      {"text that is no float", [] { CPlayerPrefs::SetString("bad", "1,5"); },
       [] { return CPlayerPrefs::GetFloat("bad", 2) == 2; }},
      {"text that is no long", [] { CPlayerPrefs::SetString("bad", "12a"); },
       [] { return CPlayerPrefs::GetLong("bad", 9) == 9; }},
      {"engine int entry", [] { PlayerPrefs::SetInt("bad", 5); },
       [] {
         // Both getters refuse the entry, yet the key may be warned about just once.
         return CPlayerPrefs::GetInt("bad", 7) == 7 && CPlayerPrefs::GetString("bad", "d") == "d";
       }},
      {"engine float entry", [] { PlayerPrefs::SetFloat("bad", 1.5f); },
       [] {
         // Doubles are unencrypted but still need a text entry, so an engine float is foreign to
         // them too.
         return CPlayerPrefs::GetFloat("bad", 2) == 2 && CPlayerPrefs::GetDouble("bad", 4) == 4;
       }},
      {"odd number of text bytes", forged({0x41}),
       [] { return CPlayerPrefs::GetString("bad", "d") == "d"; }},
      {"unpaired surrogate", forged({0x00, 0xd8}),
       [] { return CPlayerPrefs::GetString("bad", "d") == "d"; }},
      {"double that is no number", [] { PlayerPrefs::SetString("bad", "zz"); },
       [] { return CPlayerPrefs::GetDouble("bad", 4) == 4; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.plant();
    // Capturing starts after planting, so the count covers the reads and the rewrite.
    LogCapture log;
    EXPECT_TRUE(c.readsDefault());
    // The second read must give the default again without another warning.
    EXPECT_TRUE(c.readsDefault());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(log.Contains("'bad'")) << log.Lines()[0];
    // The cases share the key "bad", so recovery must also clear the memory of the warning;
    // otherwise the next case would find no line in the log.
    CPlayerPrefs::SetInt("bad", 3);
    EXPECT_EQ(CPlayerPrefs::GetInt("bad", 7), 3);
    EXPECT_EQ(log.Lines().size(), 1u);
  }
}

// Entries damaged on disk between two runs (a cut write, a foreign tool) and written over before
// anything of the new run reads them: each is set aside with its reason before the write replaces
// it, and the player hears of it once. An entry that reads is replaced without a trace.
TEST_F(SecurePrefsTest, AnUnreadEntryDamagedOnDiskIsSetAsideBeforeAWriteReplacesIt) {
  // Four good entries: three are damaged below, and "sound" stays intact as the control.
  CPlayerPrefs::SetInt("coins", 4551);
  CPlayerPrefs::SetString("name", "Ada");
  CPlayerPrefs::SetFloat("volume", 0.5f);
  CPlayerPrefs::SetInt("sound", 1);
  // The values must be on disk before the edits: an UPDATE that finds no row still returns
  // SQLITE_OK and would damage nothing.
  PlayerPrefs::Close();
  const struct {
    const char* key;
    const char* sql;  // sets the damaged value
    // Part of the reason text that must be recorded with the old value.
    const char* reason;
    std::function<void()> write;
  } cases[] = {
      {"coins", "UPDATE prefs SET value = 'AAAAAAAAAAAAAAAAAAAAAA==' WHERE key = 'coins'",
       "does not decrypt", [] { CPlayerPrefs::SetInt("coins", 3075); }},
      {"name", "UPDATE prefs SET value = '@@@@' WHERE key = 'name'", "not Base64",
       [] { CPlayerPrefs::SetString("name", "Bo"); }},
      {"volume", "UPDATE prefs SET type = 1, value = 7 WHERE key = 'volume'", "not a text entry",
       [] { CPlayerPrefs::SetFloat("volume", 1); }},
  };
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(DbFile().c_str(), &db), SQLITE_OK);
  for (const auto& c : cases)
    EXPECT_EQ(sqlite3_exec(db, c.sql, nullptr, nullptr, nullptr), SQLITE_OK) << c.sql;
  sqlite3_close(db);
  // The next run: nothing has read these entries when they are written.
  CPlayerPrefs::ResetCachesForTesting();
  ASSERT_TRUE(PlayerPrefs::Open(m_dir.Path()));
  // The damaged values are noted through PlayerPrefs, because a read through CPlayerPrefs would
  // find the damage before the writes do. Text is kept as Base64 and the int as decimal, the forms
  // compared with the file below.
  std::map<std::string, std::string> before;
  for (const auto& c : cases)
    before[c.key] = PlayerPrefs::GetType(c.key) == PrefType::String
                        ? Crypto::Base64Encode(Crypto::AsBytes(PlayerPrefs::GetString(c.key)))
                        : std::to_string(PlayerPrefs::GetInt(c.key));
  LogCapture log;
  for (const auto& c : cases)
    c.write();
  // This entry still reads, so replacing it must add nothing to the file.
  CPlayerPrefs::SetInt("sound", 0);
  CPlayerPrefs::SetInt("coins", 3100);  // a second write of a run sets nothing more aside
  EXPECT_EQ(CPlayerPrefs::GetInt("coins", 0), 3100);
  EXPECT_EQ(CPlayerPrefs::GetString("name"), "Bo");

  // A missing file reads as empty here and then fails the size check below.
  std::istringstream aside(Files::Read(m_dir.Path() / CPlayerPrefs::kAsideFile).value_or(""));
  std::map<std::string, nlohmann::json> kept;
  for (std::string line; std::getline(aside, line);) {
    const auto j = nlohmann::json::parse(line);
    // The file holds one JSON object per line. A key seen twice makes emplace report false, which
    // would catch a second record for "coins".
    EXPECT_TRUE(kept.emplace(j["key"].get<std::string>(), j).second) << line;
  }
  ASSERT_EQ(kept.size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(kept.contains(c.key));
    const nlohmann::json& j = kept[c.key];
    // A damaged text is kept as Base64 of its bytes; "volume", turned into an engine int, is kept
    // as the number 7.
    EXPECT_EQ(j.contains("text_base64") ? j["text_base64"].get<std::string>()
                                        : std::to_string(j["int"].get<int>()),
              before[c.key]);
    EXPECT_NE(j["reason"].get<std::string>().find(c.reason), std::string::npos) << j.dump();
    EXPECT_EQ(log.Count("'" + std::string(c.key) + "' cannot be read"), 1);
  }
  // Three damaged entries make a single notice, and taking it clears it.
  EXPECT_TRUE(CPlayerPrefs::TakeDamageNotice());
  EXPECT_FALSE(CPlayerPrefs::TakeDamageNotice());
}

TEST_F(SecurePrefsTest, TextThatIsNotUtf8IsRefused) {
  CPlayerPrefs::SetString("name", "before");
  LogCapture log;
  // The byte 0xFF cannot occur in UTF-8. The write is dropped with one log line, and the earlier
  // value stays.
  CPlayerPrefs::SetString("name", "bad \xff byte");
  EXPECT_EQ(log.Count("'name'"), 1);
  EXPECT_EQ(CPlayerPrefs::GetString("name"), "before");
}
