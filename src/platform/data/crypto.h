#pragma once
// Cryptographic primitives and text encodings for the secure preference store, over OpenSSL 3.
//
// Every OpenSSL object is owned by an RAII handle inside the implementation; nothing here hands out
// raw OpenSSL pointers. Operations that can meet bad input (a decryption with a wrong key or a
// damaged cipher text, Base64 that is not Base64, text that is not valid UTF-8 or UTF-16) return
// std::nullopt instead of throwing or crashing. The functions are thread-safe.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Crypto {
using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

/// The bytes of a text, as they are (no encoding step).
inline ByteView AsBytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

/// MD5 digest (16 bytes) of `data`.
std::array<uint8_t, 16> Md5(ByteView data);

/// SHA-256 digest (32 bytes) of `data`.
std::array<uint8_t, 32> Sha256(ByteView data);

/// Lower-case hexadecimal text of `data`, two digits per byte.
std::string ToHex(ByteView data);
/// Bytes of hexadecimal text (either case, even length, nothing else); nullopt otherwise.
std::optional<Bytes> FromHex(std::string_view hex);

/// Sets libcrypto and the algorithms used here up now, if nothing has yet. libcrypto frees its
/// state from an exit handler, which runs before the destructors of statics built after it
/// registered, and after those built before: an owner of worker threads that use libcrypto
/// calls this before it exists (first thing in its constructor), so that at exit its destructor
/// waits for the workers while libcrypto is still whole.
void Initialise();
/// Frees what libcrypto keeps for the calling thread. A worker thread that used libcrypto calls
/// it before it ends: a program that exits while such a thread is finishing would otherwise
/// leave that state behind (leak checkers report it on a failed start).
void ReleaseThreadState();
/// PBKDF2 (RFC 2898) with HMAC-SHA1: `length` bytes derived from `password` and `salt` with
/// `iterations` rounds. Salts shorter than SP 800-132 asks for are accepted on purpose (the save
/// format fixes a 13-byte salt). Returns nullopt only when OpenSSL fails (iterations < 1, length
/// 0).
std::optional<Bytes> Pbkdf2HmacSha1(ByteView password, ByteView salt, int iterations,
                                    size_t length);

/// AES-256 in CBC mode with PKCS#7 padding, under one key and initialisation vector.
/// A value type: copying copies the 48 key bytes. Keep it out of logs: it holds a secret.
class Aes256Cbc {
 public:
  static constexpr size_t kKeySize = 32;
  static constexpr size_t kIvSize = 16;
  static constexpr size_t kBlockSize = 16;

  /// `key` must be 32 bytes and `iv` 16 bytes; other sizes yield a cipher whose every operation
  /// fails (Valid() is false).
  Aes256Cbc(ByteView key, ByteView iv);

  bool Valid() const { return m_valid; }
  /// Cipher text: always a non-zero multiple of 16 bytes (an empty plain text gives one block).
  /// Empty only when the cipher is not valid or OpenSSL fails.
  Bytes Encrypt(ByteView plain) const;
  /// Plain text, or nullopt when `cipher` is empty, not a multiple of 16 bytes, or its last block
  /// does not end in valid PKCS#7 padding (a wrong key or damaged data, most of the time).
  std::optional<Bytes> Decrypt(ByteView cipher) const;

 private:
  std::array<uint8_t, kKeySize> m_key{};
  std::array<uint8_t, kIvSize> m_iv{};
  bool m_valid = false;
};

/// Standard Base64 (RFC 4648 alphabet "A-Z a-z 0-9 + /", "=" padding, no line breaks).
std::string Base64Encode(ByteView data);
/// The decoded bytes, or nullopt when `text` is not padded Base64: a length that is not a multiple
/// of 4, a character outside the alphabet (whitespace included), or "=" anywhere but in the last
/// one or two places.
std::optional<Bytes> Base64Decode(std::string_view text);

/// UTF-8 to UTF-16 code units; surrogate pairs for code points above U+FFFF. Nullopt for
/// malformed UTF-8 (truncated or overlong sequences, stray continuation bytes, code points above
/// U+10FFFF, encoded surrogates). With `allowLoneSurrogates`, a three-byte encoded surrogate
/// (as Utf16ToUtf8 writes for an unpaired one) decodes to that single code unit instead.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8, bool allowLoneSurrogates = false);
/// UTF-16 code units to UTF-8. Nullopt for an unpaired surrogate, unless `allowLoneSurrogates`:
/// then it is written as its own three-byte sequence (generalised UTF-8, "WTF-8"), which
/// Utf8ToUtf16 with the same flag reads back exactly.
std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16, bool allowLoneSurrogates = false);

/// Code units as little-endian bytes, no byte-order mark. Every sequence of units is accepted.
Bytes Utf16ToLeBytes(std::u16string_view utf16);
/// Little-endian bytes back to code units; nullopt for an odd number of bytes. The units are not
/// checked for pairing: Utf16ToUtf8 does that.
std::optional<std::u16string> LeBytesToUtf16(ByteView bytes);
}  // namespace Crypto
