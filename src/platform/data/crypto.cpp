/*
 * Hashing, PBKDF2 key derivation, AES-256-CBC, and the hex, Base64 and UTF-8/UTF-16 conversions
 * that carry data between text and bytes, built on OpenSSL 3. Algorithm objects are fetched once
 * into function-local statics and shared, while each derivation, encryption or decryption gets its
 * own short-lived context. Malformed input to a decoder gives nullopt rather than a partial
 * result. The pieces chain: text can go through Utf8ToUtf16 and Utf16ToLeBytes to
 * Aes256Cbc::Encrypt and Base64Encode, and the opposite functions undo each step in reverse order.
 */
#include "platform/data/crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/params.h>

#include <memory>

namespace {
// The deleters let unique_ptr own OpenSSL handles, so every early return below still frees its
// context.
struct MdFree {
  void operator()(EVP_MD* p) const { EVP_MD_free(p); }
};
struct CipherFree {
  void operator()(EVP_CIPHER* p) const { EVP_CIPHER_free(p); }
};
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};
struct KdfFree {
  void operator()(EVP_KDF* p) const { EVP_KDF_free(p); }
};
struct KdfCtxFree {
  void operator()(EVP_KDF_CTX* p) const { EVP_KDF_CTX_free(p); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;
using KdfCtx = std::unique_ptr<EVP_KDF_CTX, KdfCtxFree>;

// Explicit fetches, done once: OpenSSL 3 otherwise looks the algorithm up on every init, which
// costs more than encrypting a short entry.
const EVP_MD* Md5Algorithm() {
  // A failed fetch leaves null here, and that null is kept: the static is initialised only once,
  // so later calls do not retry.
  static const std::unique_ptr<EVP_MD, MdFree> md(EVP_MD_fetch(nullptr, "MD5", nullptr));
  return md.get();
}

const EVP_CIPHER* AesAlgorithm() {
  static const std::unique_ptr<EVP_CIPHER, CipherFree> cipher(
      EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr));
  return cipher.get();
}

EVP_KDF* Pbkdf2Algorithm() {
  static const std::unique_ptr<EVP_KDF, KdfFree> kdf(EVP_KDF_fetch(nullptr, "PBKDF2", nullptr));
  return kdf.get();
}

// Gives the 6-bit value of a Base64 character, or -1. '=' also gives -1, which is how Base64Decode
// rejects padding anywhere but at the end.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool IsSurrogate(uint32_t u) {
  return u >= 0xD800 && u <= 0xDFFF;
}

// Writes one code point as 1 to 4 bytes: U+00E9 becomes C3 A9. Surrogates are not refused here and
// come out as three bytes, so the caller has to decide on them first.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
}  // namespace

namespace Crypto {
std::array<uint8_t, 16> Md5(ByteView data) {
  std::array<uint8_t, 16> digest{};
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), digest.data(), &size, Md5Algorithm(), nullptr);
  return digest;
}

std::array<uint8_t, 32> Sha256(ByteView data) {
  static const std::unique_ptr<EVP_MD, MdFree> md(EVP_MD_fetch(nullptr, "SHA256", nullptr));
  std::array<uint8_t, 32> digest{};
  unsigned int size = 0;
  EVP_Digest(data.data(), data.size(), digest.data(), &size, md.get(), nullptr);
  return digest;
}

std::string ToHex(ByteView data) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(data.size() * 2);
  for (uint8_t b : data) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

// Accepts both letter cases; "1F" gives 1 << 4 | 15 = 31. Empty text is valid and gives empty
// bytes, while an odd length or any other character gives nullopt.
std::optional<Bytes> FromHex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  Bytes out(hex.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    int hi = HexValue(hex[2 * i]);
    int lo = HexValue(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return out;
}

// Fetches these algorithms up front so that the first real operation does not pay for it. SHA-256
// is not among them and is fetched on the first Sha256 call.
void Initialise() {
  OPENSSL_init_crypto(0, nullptr);
  Md5Algorithm();
  AesAlgorithm();
  Pbkdf2Algorithm();
}

// Frees what OpenSSL keeps for the calling thread only, so it has to run on the thread that is
// finished with crypto.
void ReleaseThreadState() {
  OPENSSL_thread_stop();
}

std::optional<Bytes> Pbkdf2HmacSha1(ByteView password, ByteView salt, int iterations,
                                    size_t length) {
  // The sign is checked before the cast below, which would turn a negative count into a huge
  // unsigned one.
  if (iterations < 1 || length == 0 || !Pbkdf2Algorithm()) return std::nullopt;
  KdfCtx ctx(EVP_KDF_CTX_new(Pbkdf2Algorithm()));
  if (!ctx) return std::nullopt;
  char digest[] = "SHA1";
  unsigned int iter = static_cast<unsigned int>(iterations);
  // 1 switches the SP 800-132 lower bounds off; the fixed 13-byte salt is below them.
  int pkcs5 = 1;
  // The parameters hold pointers, not copies: password, salt, digest, iter and pkcs5 must all stay
  // alive until EVP_KDF_derive returns.
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_PASSWORD,
                                        const_cast<uint8_t*>(password.data()), password.size()),
      OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<uint8_t*>(salt.data()),
                                        salt.size()),
      OSSL_PARAM_construct_uint(OSSL_KDF_PARAM_ITER, &iter),
      OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
      OSSL_PARAM_construct_int(OSSL_KDF_PARAM_PKCS5, &pkcs5),
      OSSL_PARAM_construct_end(),
  };
  Bytes out(length);
  if (EVP_KDF_derive(ctx.get(), out.data(), out.size(), params) != 1) return std::nullopt;
  return out;
}

Aes256Cbc::Aes256Cbc(ByteView key, ByteView iv) {
  // On a wrong size m_valid is not set here; for an object that is not valid, Encrypt returns
  // empty bytes and Decrypt nullopt.
  if (key.size() != kKeySize || iv.size() != kIvSize) return;
  std::copy(key.begin(), key.end(), m_key.begin());
  std::copy(iv.begin(), iv.end(), m_iv.begin());
  m_valid = true;
}

// Empty bytes mean failure. A real result is never empty, because padding adds 1 to 16 bytes: 16
// bytes of input give 32, and empty input gives 16.
Bytes Aes256Cbc::Encrypt(ByteView plain) const {
  if (!m_valid || !AesAlgorithm()) return {};
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx ||
      EVP_EncryptInit_ex2(ctx.get(), AesAlgorithm(), m_key.data(), m_iv.data(), nullptr) != 1)
    return {};
  Bytes out(plain.size() + kBlockSize);
  int written = 0;
  int final = 0;
  if (EVP_EncryptUpdate(ctx.get(), out.data(), &written, plain.data(),
                        static_cast<int>(plain.size())) != 1 ||
      EVP_EncryptFinal_ex(ctx.get(), out.data() + written, &final) != 1)
    return {};
  out.resize(static_cast<size_t>(written + final));
  return out;
}

// CBC output is always whole blocks and at least one, so other lengths are refused before OpenSSL
// is asked.
std::optional<Bytes> Aes256Cbc::Decrypt(ByteView cipher) const {
  if (!m_valid || !AesAlgorithm() || cipher.empty() || cipher.size() % kBlockSize != 0)
    return std::nullopt;
  CipherCtx ctx(EVP_CIPHER_CTX_new());
  if (!ctx ||
      EVP_DecryptInit_ex2(ctx.get(), AesAlgorithm(), m_key.data(), m_iv.data(), nullptr) != 1)
    return std::nullopt;
  Bytes out(cipher.size() + kBlockSize);
  int written = 0;
  int final = 0;
  if (EVP_DecryptUpdate(ctx.get(), out.data(), &written, cipher.data(),
                        static_cast<int>(cipher.size())) != 1)
    return std::nullopt;
  // The final step checks the padding; a failure there is the usual sign of a foreign entry.
  if (EVP_DecryptFinal_ex(ctx.get(), out.data() + written, &final) != 1) return std::nullopt;
  // Drops the padding and the spare block, leaving just the plain bytes.
  out.resize(static_cast<size_t>(written + final));
  return out;
}

std::string Base64Encode(ByteView data) {
  // The extra byte is for the terminating NUL that EVP_EncodeBlock writes. Four input bytes need 4
  // * (6 / 3) + 1 = 9, and the resize below cuts that to the 8 characters returned.
  std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
  int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(),
                          static_cast<int>(data.size()));
  out.resize(n < 0 ? 0 : static_cast<size_t>(n));
  return out;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
  // EVP_DecodeBlock skips surrounding whitespace and does not report padding, so the form is
  // checked here first and the padding bytes are taken off afterwards.
  if (text.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  // The length is a multiple of 4 here, so non-empty text has at least four characters and size()
  // - 2 is in range.
  if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;
  for (size_t i = 0; i < text.size() - padding; ++i) {
    if (Base64Value(text[i]) < 0) return std::nullopt;
  }
  if (text.empty()) return Bytes{};
  Bytes out(text.size() / 4 * 3);
  int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                          static_cast<int>(text.size()));
  // The decoder counts padding as zero bytes: "QQ==" yields 3, matching out.size(), and the resize
  // then removes 2 to leave one byte.
  if (n < 0 || static_cast<size_t>(n) != out.size()) return std::nullopt;
  out.resize(out.size() - padding);
  return out;
}

// Decodes strictly: the lead byte gives the length and top bits, and each continuation byte adds
// six more. C3 A9 gives 3 << 6 | 0x29 = U+00E9.
std::optional<std::u16string> Utf8ToUtf16(std::string_view utf8, bool allowLoneSurrogates) {
  std::u16string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    uint8_t lead = static_cast<uint8_t>(utf8[i]);
    uint32_t cp = 0;
    size_t extra = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      cp = lead & 0x1F;
      extra = 1;
      minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      cp = lead & 0x0F;
      extra = 2;
      minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      cp = lead & 0x07;
      extra = 3;
      minimum = 0x10000;
    } else {
      return std::nullopt;  // continuation byte, or a lead that only overlong forms use
    }
    // The sequence takes extra + 1 bytes, so text cut off in the middle of a character stops here,
    // before the loop reads past the end.
    if (utf8.size() - i <= extra) return std::nullopt;
    for (size_t k = 1; k <= extra; ++k) {
      uint8_t c = static_cast<uint8_t>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) return std::nullopt;
      cp = cp << 6 | (c & 0x3F);
    }
    // Catches what the lead byte alone cannot: E0 80 80 is an overlong zero, and F4 90 80 80 would
    // be 0x110000, above the last code point.
    if (cp < minimum || cp > 0x10FFFF) return std::nullopt;
    if (IsSurrogate(cp) && !allowLoneSurrogates) return std::nullopt;
    if (cp >= 0x10000) {
      // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper bits give D83D and lower
      // ten bits DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += extra + 1;
  }
  return out;
}

std::optional<std::string> Utf16ToUtf8(std::u16string_view utf16, bool allowLoneSurrogates) {
  std::string out;
  // Three bytes per unit is the worst case, since a surrogate pair uses two units for four bytes.
  out.reserve(utf16.size() * 3);
  for (size_t i = 0; i < utf16.size(); ++i) {
    uint32_t u = utf16[i];
    bool high = u >= 0xD800 && u <= 0xDBFF;
    // Only a high unit directly followed by a low one forms a pair; any other surrogate is lone
    // and falls to the check below.
    if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
      continue;
    }
    if (IsSurrogate(u) && !allowLoneSurrogates) return std::nullopt;
    AppendUtf8(out, u);
  }
  return out;
}

// Writes the low byte first whatever the machine's byte order, with no byte order mark: U+0041
// becomes 41 00.
Bytes Utf16ToLeBytes(std::u16string_view utf16) {
  Bytes out;
  out.reserve(utf16.size() * 2);
  for (char16_t u : utf16) {
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  return out;
}

std::optional<std::u16string> LeBytesToUtf16(ByteView bytes) {
  // An odd count would leave half a unit. Surrogate pairing is not checked here; Utf16ToUtf8 does
  // that.
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::u16string out(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = static_cast<char16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
  return out;
}
}  // namespace Crypto
